// Drags on the real main window as the window gets them: a press, moves and a release.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>

#include "hoopdesk/colours/framefixture.h"

// A left-button drag on `w` from `from` to `to`, both in `w`'s coordinates, running `meanwhile`
// once the pointer has moved.
inline void Drag(
    QWidget* w, QPoint from, QPoint to, const std::function<void()>& meanwhile = [] {}) {
  SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseMove, from + QPoint(6, 0), Qt::NoButton, Qt::LeftButton);
  meanwhile();
  SendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A point of `target` in `w`'s coordinates.
inline QPoint Over(QWidget* w, QWidget* target, QPoint at) {
  return w->mapFromGlobal(target->mapToGlobal(at));
}
