// Drags on the real main window as the display gives them: a press, moves and a release.
#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>

// The pointer as the display moves it: every event goes through the main window's handle, so
// that a modal box blocks it as it blocks the operator's mouse, and the application keeps track
// of the buttons.
class Pointer {
 public:
  explicit Pointer(QWidget* w) : window_(w->window()->windowHandle()) {}
  void Press(QWidget* w, QPoint at) { QTest::mousePress(window_, Qt::LeftButton, {}, In(w, at)); }
  void Move(QWidget* w, QPoint at) { QTest::mouseMove(window_, In(w, at)); }
  void Release(QWidget* w, QPoint at) {
    QTest::mouseRelease(window_, Qt::LeftButton, {}, In(w, at));
  }

 private:
  static QPoint In(QWidget* w, QPoint at) { return w->mapTo(w->window(), at); }
  QWindow* window_;
};

// A left-button drag on `w` from `from` to `to`, both in `w`'s coordinates, running `meanwhile`
// once the pointer has moved.
inline void Drag(
    QWidget* w, QPoint from, QPoint to, const std::function<void()>& meanwhile = [] {}) {
  Pointer pointer(w);
  pointer.Press(w, from);
  pointer.Move(w, from + QPoint(6, 0));
  meanwhile();
  pointer.Move(w, to);
  pointer.Release(w, to);
}

// A point of `target` in `w`'s coordinates.
inline QPoint Over(QWidget* w, QWidget* target, QPoint at) {
  return w->mapFromGlobal(target->mapToGlobal(at));
}
