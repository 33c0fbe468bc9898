/*
 * Paints the two status panels side by side from the stored texts and the alarm flag, repainting
 * only what a change affects.
 */
#include "hoopdesk/trace/tracestatusbar.h"

#include <QPainter>

TTraceStatusBar::TTraceStatusBar(QWidget* parent) : QWidget(parent) {
  setObjectName("StatusBar");
  // The height is fixed once, at construction: the font's height plus 6 pixels.
  setFixedHeight(sizeHint().height());
}

QSize TTraceStatusBar::sizeHint() const { return {200, fontMetrics().height() + 6}; }

QString TTraceStatusBar::PanelText(int panel) const {
  // Panels other than 0 and 1 read as empty, and SetPanelText ignores them.
  return panel == 0 || panel == 1 ? texts_[static_cast<std::size_t>(panel)] : QString();
}

void TTraceStatusBar::SetPanelText(int panel, const QString& text) {
  if (panel != 0 && panel != 1) return;
  auto& stored = texts_[static_cast<std::size_t>(panel)];
  // An unchanged text causes no repaint, and a changed one repaints only its own panel.
  if (stored == text) return;
  stored = text;
  update(PanelRect(panel));
}

void TTraceStatusBar::SetAlarm(bool alarm) {
  if (alarm_ == alarm) return;
  alarm_ = alarm;
  update();
}

QRect TTraceStatusBar::PanelRect(int panel) const {
  // On a bar narrower than 100 pixels panel 0 takes the whole width: at a width of 80 the split is
  // 80 and panel 1 is 0 wide.
  const int split = std::min(kStatePanelWidth, width());
  return panel == 0 ? QRect(0, 0, split, height()) : QRect(split, 0, width() - split, height());
}

void TTraceStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  StatusBarDrawPanel(painter, 0);
  StatusBarDrawPanel(painter, 1);
}

void TTraceStatusBar::StatusBarDrawPanel(QPainter& painter, int panel) {
  const QRect r = PanelRect(panel);
  // In an alarm both panels are filled red, because paintEvent draws each one with the same flag.
  painter.fillRect(r, alarm_ ? QColor(255, 0, 0) : palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::Mid));
  // The rectangle is shrunk by one pixel so that the border's right and bottom edges stay inside
  // the panel.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(r.adjusted(kTextLeft, kTextTop, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   texts_[static_cast<std::size_t>(panel)]);
}
