// Ends a mouse gesture (a drag from a press to its release) that cannot go on. A modal window
// that opens over the window the gesture runs in blocks it: the release goes to no widget, and
// a gesture left waiting for it would come back half-alive with the next press. The same when
// the program loses the focus. And every press begins afresh: whatever gesture is still under
// way is given up first. The owner of a gesture keeps one guard and gives it the routine that
// forgets the gesture without dropping anything (its drag picture, pressed state, highlights and
// cursor).
#pragma once

#include <QObject>
#include <functional>

class TGestureGuard : public QObject {
 public:
  explicit TGestureGuard(std::function<void()> abandon, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> abandon_;
};
