#include "hoopdesk/browser/failureboxes.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "pelsrvapi/messageids.h"
#include "shared/util.h"

TReadFailureBoxes::TReadFailureBoxes(QWidget* window, QObject* parent)
    : QObject(parent), window_(window) {
  window_->installEventFilter(this);
}

void TReadFailureBoxes::Report(const std::string& path) {
  if (!reported_.insert(path).second) return;
  pending_.push_back(path);
  Schedule();
}

void TReadFailureBoxes::NewFolder() {
  reported_.clear();
  pending_.clear();
}

void TReadFailureBoxes::Forget(const std::string& path) {
  reported_.erase(path);
  std::erase(pending_, path);
}

bool TReadFailureBoxes::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Show) Schedule();
  return false;
}

void TReadFailureBoxes::Schedule() {
  if (scheduled_ || showing_ || pending_.empty() || !window_->isVisible()) return;
  scheduled_ = true;
  // After the window has come up, and outside whatever reported the file.
  QTimer::singleShot(0, this, [this] {
    scheduled_ = false;
    ShowPending();
  });
}

void TReadFailureBoxes::ShowPending() {
  if (showing_ || !window_->isVisible()) return;
  showing_ = true;
  // A box waits for the operator; files reported meanwhile join the queue and follow it.
  while (!pending_.empty()) {
    const std::string path = std::move(pending_.front());
    pending_.pop_front();
    ShowMessageBox(true, kMsgReadFailed, path);
  }
  showing_ = false;
}
