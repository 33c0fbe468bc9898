// A one-line label for a text that may be longer than the room it gets (a machine's name and
// the design it sews over a narrow trace frame): what does not fit ends in "…", and the whole
// text shows as the label's tip. The label's text is always what it shows.
#pragma once

#include <QLabel>
#include <QString>

class TElidedLabel : public QLabel {
 public:
  explicit TElidedLabel(QWidget* parent = nullptr);

  void SetFullText(const QString& text);
  const QString& FullText() const { return fullText_; }

  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Elide();

  QString fullText_;
};
