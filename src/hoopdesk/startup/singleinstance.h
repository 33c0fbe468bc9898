// Hoopdesk runs once per user. The running program listens on a local socket in the user's
// private runtime folder; a second start connects to it, sends "activate", writes its
// arguments to "param.txt" and sends "paramfile", then ends once the program has taken the file
// or said that it holds it for later. A lock file serialises the starts, so two first starts
// cannot both listen and two second starts never write at once; the running program never waits
// for it. A second lock, the run lock, is held by the running program from the start until it
// has ended: a start that finds no program to hand over to takes it before it runs, so it never
// runs beside a program that is still closing (and saving its settings).
//
// A hand-over is never lost: a second start that finds "param.txt" not yet taken adds its own
// arguments to it (TParamFileClaim) and sends only "paramfile": the earlier start's "activate" is
// queued ahead of the file already, and a second one after it would clear the layout the file is
// opened into. It first waits, bounded, for the file to be taken, but only while the running
// program will take it: it asks ("state"), and a program that holds its hand-overs back (a dialog
// is open) or has no "paramfile" request waiting (the start that wrote the file died before it
// asked) says so, upon which the start adds to the file at once.
//
// A start whose file was neither taken nor held by the program (the program's window closed in
// the meantime) takes its arguments out of the file again, waits until the program has ended and
// runs as the program itself: it never reports a hand-over to a program that can no longer open
// it.
//
// Only a running program takes "param.txt", so a file that is there when a start finds none
// running was left by an earlier run (a hand-over into a dialog, then the end of the program).
// That start sets it aside under a name of its own and tells the operator which designs it
// named: opened now, a design handed over long ago would be queued on a machine that may start
// it at once, and merged into the next hand-over it would come along with that one.
#pragma once

#include <QObject>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hoopdesk/startup/takestate.h"

class QLocalServer;
class QLocalSocket;
class TStartLock;

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class TRole {
    Running,         // this start owns the program: run it, exit code 0
    HandedOver,      // the arguments went to the running program
    HandOverFailed,  // a program runs, but the arguments could not reach it
  };

  struct TStartResult {
    TRole role = TRole::Running;
    std::vector<std::string> warnings;  // what did not go as it should, whatever the role
    std::string failure;                // HandOverFailed: why the arguments did not reach it
    std::vector<std::string> notices;   // Running: what to tell the operator once the window shows
  };

  struct TPaths {
    std::filesystem::path socket;     // where the running program listens
    std::filesystem::path lock;       // serialises starts
    std::filesystem::path run;        // held by the running program until it has ended
    std::filesystem::path paramFile;  // "param.txt"
  };

  // How long a start waits for the lock; a second start for an unread file to be taken by a
  // program that will take it before it adds to it, and for its own file to be taken or held;
  // and a start that runs itself for a program that is closing to end.
  static constexpr std::chrono::milliseconds kLockWait{60000};
  static constexpr std::chrono::milliseconds kTakeWait{5000};
  static constexpr std::chrono::milliseconds kOpenWait{10000};
  static constexpr std::chrono::milliseconds kRunWait{20000};

  // The socket and locks in the runtime folder (per instance), "param.txt" in the data folder.
  static TPaths DefaultPaths();

  explicit TSingleInstance(TPaths paths, QObject* parent = nullptr);
  // A running program gives up the run lock here: a start that waits for it runs then.
  ~TSingleInstance() override;

  // Decides the role of this start; args are the command-line arguments without the program
  // name. A second start hands them over, made absolute against the current folder. When no
  // socket can be made the program still runs, alone; a warning then says why.
  TStartResult Start(const std::vector<std::string>& args);

  bool IsListening() const;

  // The running program's answer to a second start that finds an unread file. Without one the
  // program counts as taking it.
  void SetTakeCheck(std::function<TTakeState()> check);
  // The window has closed: the socket and every connection close, and no second start reaches
  // this program any more. A start from now on waits for the run lock, which this program keeps
  // until this object goes, and then runs as the program itself.
  void EndListening();

 signals:
  // A second start asks the running program to come to the front (posted before its file).
  void activateRequested();
  // A second start has written "param.txt" for the running program to read.
  void paramFileRequested();

 private:
  enum class TTakeWait { Taken, Held, Unasked, Closed, TimedOut };

  // Hands args over. False when the program turned out to be ending (this start then runs
  // itself, its arguments out of the file again); true when result is final.
  bool HandOver(QLocalSocket& socket, const std::vector<std::string>& args, TStartResult& result);
  // Adds args to an unread "param.txt": true when they are in it. False with result.failure
  // set when they cannot be added, false alone when there is no unread file to add to.
  bool AddToUnread(const std::vector<std::string>& args, TStartResult& result) const;
  // Asks the running program, bounded by `wait`, until "param.txt" is gone or the program says
  // it holds its hand-overs back or has no request waiting; Closed when the connection ends.
  TTakeWait WaitForTake(QLocalSocket& socket, std::chrono::milliseconds wait) const;
  // True when the program has taken this start's file or holds it for later.
  bool Confirmed(QLocalSocket& socket) const;
  // Takes args (added to an unread file when `added`, else written alone) out of "param.txt"
  // again. False when they are out; true with result final when the program has taken the file
  // meanwhile or they cannot be taken out.
  bool Withdraw(const std::vector<std::string>& args, bool added, TStartResult& result) const;
  // A start that runs: waits for a program that is closing to end. False with result final when
  // it does not end in time.
  bool TakeRunLock(TStartResult& result);
  // First start: moves a "param.txt" of an earlier run aside, with a notice.
  void SetAsideLeftOver(TStartResult& result) const;
  bool Listen(TStartResult& result);
  void Accept();
  TTakeState TakeState() const;

  TPaths paths_;
  std::unique_ptr<QLocalServer> server_;
  std::function<TTakeState()> takeCheck_;
  std::unique_ptr<TStartLock> runLock_;  // held while this start runs the program
};
