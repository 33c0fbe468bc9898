// Hoopdesk runs once per user. The running program listens on a local socket in the user's
// private runtime folder; a second start connects to it, sends "activate", writes its
// arguments to "param.txt" and sends "paramfile", then ends. A lock file serialises the starts,
// so two first starts cannot both listen and two second starts never write at once; the
// running program never waits for it.
//
// A hand-over is never lost: a second start that finds "param.txt" not yet taken adds its own
// arguments to it (TParamFileClaim) and sends only "paramfile": the earlier start's "activate" is
// queued ahead of the file already, and a second one after it would clear the layout the file is
// opened into. It first waits, bounded, for the file to be taken, but only while the running
// program can take it: it asks ("state"), and a program that holds its hand-overs back (a dialog
// is open) answers "held", upon which the start adds to the file at once.
//
// Only a running program takes "param.txt", so a file that is there when a start finds none
// running was left by an earlier run (a hand-over into a dialog, then the end of the session).
// That start sets it aside under a name of its own and tells the operator which designs it
// named: opened now, a design handed over long ago would be queued on a machine that may start
// it at once, and merged into the next hand-over it would come along with that one.
#pragma once

#include <QObject>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    std::filesystem::path paramFile;  // "param.txt"
  };

  // How long a start waits for the lock, and a second start for an unread file to be taken
  // by a program that can take it before it adds to it.
  static constexpr std::chrono::milliseconds kLockWait{30000};
  static constexpr std::chrono::milliseconds kTakeWait{5000};
  // How long the end of the program waits for a start half-way through its hand-over.
  static constexpr std::chrono::milliseconds kEndWait{300};

  // The socket and lock in the runtime folder (per instance), "param.txt" in the data folder.
  static TPaths DefaultPaths();

  explicit TSingleInstance(TPaths paths, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // Decides the role of this start; args are the command-line arguments without the program
  // name. A second start hands them over, made absolute against the current folder. When no
  // socket can be made the program still runs, alone; a warning then says why.
  TStartResult Start(const std::vector<std::string>& args);

  bool IsListening() const;

  // The running program's answer to a second start that finds an unread file: true while it holds
  // its hand-overs back and takes no file. Without one the program counts as free.
  void SetHeldCheck(std::function<bool()> held);
  // The window has closed: no second start reaches this program any more. A start half-way
  // through its hand-over is let finish (bounded by kEndWait); then the socket and every
  // connection close, and the start lock is kept until this object goes. A start meanwhile
  // waits for the lock and, once this program has ended, runs as the program itself.
  void EndListening();
  // The arguments handed over during this run that no window opened: a "param.txt" written
  // since `since` and still there. The file is taken. None when there is no such file.
  std::optional<std::vector<std::string>> TakeUnopened(std::filesystem::file_time_type since) const;

 signals:
  // A second start asks the running program to come to the front (posted before its file).
  void activateRequested();
  // A second start has written "param.txt" for the running program to read.
  void paramFileRequested();

 private:
  void HandOver(QLocalSocket& socket, const std::vector<std::string>& args, TStartResult& result);
  // Adds args to an unread "param.txt": true when they are in it. False with result.failure
  // set when they cannot be added, false alone when there is no unread file to add to.
  bool AddToUnread(const std::vector<std::string>& args, TStartResult& result) const;
  // Waits, bounded, until the running program has taken "param.txt", has gone, or says that it
  // holds its hand-overs back.
  void WaitUntilTaken(QLocalSocket& socket) const;
  // First start: moves a "param.txt" of an earlier run aside, with a notice.
  void SetAsideLeftOver(TStartResult& result) const;
  bool Listen(TStartResult& result);
  void Accept();

  TPaths paths_;
  std::unique_ptr<QLocalServer> server_;
  std::function<bool()> held_;
  std::unique_ptr<TStartLock> endLock_;  // held from EndListening on
};
