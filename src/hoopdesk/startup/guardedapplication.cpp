/*
 * Wraps event delivery so that an exception leaving a handler is logged, shown once, and ends the
 * run with kExitException.
 */
#include "hoopdesk/startup/guardedapplication.h"

#include <QWidget>
#include <cstdio>
#include <exception>
#include <utility>

#include "platform/messages.h"

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    Escaped(e.what());
  } catch (...) {
    Escaped("an exception of unknown kind");
  }
  return false;
}

void TGuardedApplication::Escaped(const std::string& what) {
  failed_ = true;
  std::fprintf(stderr, "hoopdesk: an exception ended the program: %s\n", what.c_str());
  // One box: the program ends once it is closed, whatever else escapes while it shows.
  if (boxOpen_) return;
  if (!std::exchange(boxShown_, true)) {
    boxOpen_ = true;
    platform::ShowMessage(platform::MessageBoxKind::Error,
                          "Hoopdesk closes after an error it did not expect: " + what);
    boxOpen_ = false;
    if (window_) window_->close();
  }
  QCoreApplication::exit(kExitException);
}
