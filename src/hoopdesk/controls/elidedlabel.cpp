/*
 * Keeps the shown text an end-elided copy of the full text, redone when the full text, the width
 * or the font changes. The tooltip carries the full text only when something was cut.
 */
#include "hoopdesk/controls/elidedlabel.h"

#include <QEvent>

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

void TElidedLabel::SetFullText(const QString& text) {
  fullText_ = text;
  Elide();
}

// Width zero lets a layout squeeze the label below its text, which then elides instead.
QSize TElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void TElidedLabel::Elide() {
  const int room = contentsRect().width() - 2 * margin() - std::max(0, indent());
  const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, std::max(0, room));
  setText(shown);
  setToolTip(shown == fullText_ ? QString() : fullText_);
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void TElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) Elide();
}
