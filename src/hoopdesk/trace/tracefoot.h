// The foot of a trace frame (its "PanelFoot"): the counters under the picture, "ST:" stitches,
// "NN:" needle and "MR:" remaining memory on the first row, "RS:" speed and "RT:" remaining time
// on the second, each a label with a read-only edit. A frame too narrow for a row takes more
// lines (footflow.h), so every counter stays whole and none is drawn over another; the foot's
// height follows its width. An edit is as wide as the form makes it, wider only where the font
// needs more to show the longest text it holds.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "hoopdesk/trace/footflow.h"
#include "hoopdesk/trace/tracecounters.h"

class QLineEdit;

class TTraceFoot : public QWidget {
 public:
  explicit TTraceFoot(QWidget* parent = nullptr);

  // The counters in their edits; Clear empties all of them, the remaining memory too.
  void ShowCounters(const TTraceCounterTexts& texts);
  void ShowMemory(const std::string& text);
  void Clear();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct TEditSpec {
    QLineEdit* edit;
    int formWidth;
    std::string longest;  // the widest text it shows
  };
  // The rows of groups at the present font; the widgets in the same order.
  std::vector<TFootRow> Rows() const;
  // The edits' widths for the present font.
  void FitEdits();
  void Place();

  std::vector<std::vector<std::vector<QWidget*>>> rows_;
  std::vector<TEditSpec> edits_;
  QLineEdit* stitchEdt_ = nullptr;
  QLineEdit* speedEdt_ = nullptr;
  QLineEdit* needleEdt_ = nullptr;
  QLineEdit* minEdt_ = nullptr;
  QLineEdit* secEdt_ = nullptr;
  QLineEdit* memEdt_ = nullptr;
};
