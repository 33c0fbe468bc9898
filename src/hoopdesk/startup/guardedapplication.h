// The desktop program's application object. An exception that escapes an event handler (Qt lets
// none unwind through its event loop) is shown in the program's error box, and the main window
// then closes as "E&xit" closes it, so the settings of the run are saved before the program
// ends.
#pragma once

#include <QApplication>
#include <QPointer>
#include <string>

class TGuardedApplication : public QApplication {
 public:
  // The exit code of a run that an exception ended.
  static constexpr int kExitException = 3;

  TGuardedApplication(int& argc, char** argv);

  // The window closed after an exception; none: the program only ends.
  void CloseOnException(QWidget* window) { window_ = window; }
  // An exception escaped an event handler during this run.
  bool Failed() const { return failed_; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void Escaped(const std::string& what);

  QPointer<QWidget> window_;
  bool failed_ = false;
  bool boxShown_ = false;
  bool boxOpen_ = false;
};
