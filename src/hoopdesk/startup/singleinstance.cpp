#include "hoopdesk/startup/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <cerrno>
#include <optional>
#include <thread>
#include <vector>

#include "hoopdesk/startup/argumentfile.h"
#include "hoopdesk/startup/paramfile.h"
#include "hoopdesk/startup/paramfileclaim.h"
#include "platform/fileutil.h"
#include "platform/lasterror.h"
#include "rpc/socket.h"

namespace {

constexpr int kConnectWaitMs = 2000;
constexpr int kWriteWaitMs = 5000;
constexpr qsizetype kMaxRequestLine = 64;
constexpr const char kActivate[] = "activate";
constexpr const char kParamFile[] = "paramfile";
// A second start's question whether the running program will take an unread file, and the
// answers (TTakeState).
constexpr const char kState[] = "state";
constexpr const char kTaking[] = "taking";
constexpr const char kHeld[] = "held";
constexpr const char kUnasked[] = "unasked";
// How often a second start that waits for a file to be taken asks again.
constexpr std::chrono::milliseconds kAskEvery{100};
// What a notice quotes of a left-over hand-over.
constexpr std::size_t kNoticeArguments = 5;
constexpr std::size_t kNoticeArgumentLength = 160;

// True when the request went out whole on a connection that is still there. That the program
// read it, only its answer or its take of the file tells.
bool SendRequest(QLocalSocket& socket, const char* request) {
  if (socket.state() != QLocalSocket::ConnectedState) return false;
  const QByteArray line = QByteArray(request) + '\n';
  if (socket.write(line) != line.size()) return false;
  return socket.waitForBytesWritten(kWriteWaitMs) || socket.bytesToWrite() == 0;
}

const char* Answer(TTakeState state) {
  switch (state) {
    case TTakeState::Held:
      return kHeld;
    case TTakeState::Unasked:
      return kUnasked;
    case TTakeState::Taking:
      break;
  }
  return kTaking;
}

}  // namespace

// An exclusive lock on a file, held until destruction (the kernel drops it when the process
// dies, so a crashed start never blocks the next one).
class TStartLock {
 public:
  // None with *busy set when another start held the lock for the whole wait; none with *busy
  // clear when no lock can be had at all.
  static std::optional<TStartLock> Take(const std::filesystem::path& path,
                                        std::chrono::milliseconds wait, bool* busy) {
    *busy = false;
    rpc::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.valid()) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + wait;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
      if (std::chrono::steady_clock::now() > end) {
        *busy = true;
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return TStartLock(std::move(fd));
  }

 private:
  explicit TStartLock(rpc::UniqueFd fd) : fd_(std::move(fd)) {}
  rpc::UniqueFd fd_;
};

namespace {

// What the operator is told of a hand-over file that an earlier run left unread, now at `aside`.
std::string LeftOverNotice(const std::filesystem::path& aside) {
  std::string text = "Designs handed to Hoopdesk in an earlier run were never opened";
  const auto data = platform::ReadFileBytes(aside, TParamFile::kMaxFileSize);
  if (!data) {
    text += " (the hand-over file cannot be read: " +
            platform::SystemErrorText(platform::GetLastError()) + ")";
  } else {
    const std::vector<std::string> args = TParamFile::Decode(*data);
    for (std::size_t i = 0; i < args.size() && i < kNoticeArguments; ++i) {
      std::string arg = args[i];
      if (arg.size() > kNoticeArgumentLength) arg = arg.substr(0, kNoticeArgumentLength) + "...";
      text += (i == 0 ? ":\n" : ",\n") + arg;
    }
    if (args.size() > kNoticeArguments)
      text += ",\nand " + std::to_string(args.size() - kNoticeArguments) + " more";
  }
  return text + ".\nThey are not opened now. The hand-over is kept in " + aside.string() + ".";
}

}  // namespace

TSingleInstance::TPaths TSingleInstance::DefaultPaths() {
  TPaths paths;
  const std::filesystem::path runtime = rpc::RuntimeFolder();
  if (!runtime.empty()) {
    const std::string base = "hoopdesk" + rpc::InstanceSuffix();
    paths.socket = runtime / (base + ".sock");
    paths.lock = runtime / (base + ".lock");
    paths.run = runtime / (base + ".run");
  }
  paths.paramFile = TParamFile::DefaultPath();
  return paths;
}

TSingleInstance::TSingleInstance(TPaths paths, QObject* parent)
    : QObject(parent), paths_(std::move(paths)) {}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::IsListening() const { return server_ && server_->isListening(); }

void TSingleInstance::SetTakeCheck(std::function<TTakeState()> check) {
  takeCheck_ = std::move(check);
}

TTakeState TSingleInstance::TakeState() const {
  return takeCheck_ ? takeCheck_() : TTakeState::Taking;
}

// The socket file and every connection go with the server: a start half-way through its
// hand-over finds its file neither taken nor held, takes its arguments out again and waits for
// the run lock.
void TSingleInstance::EndListening() { server_.reset(); }

TSingleInstance::TStartResult TSingleInstance::Start(const std::vector<std::string>& args) {
  TStartResult result;
  if (paths_.socket.empty() || paths_.lock.empty()) {
    result.warnings.push_back(
        "no private runtime folder: a second start cannot reach this program");
    return result;
  }
  bool busy = false;
  const auto lock = TStartLock::Take(paths_.lock, kLockWait, &busy);
  if (!lock && busy) {
    result.role = TRole::HandOverFailed;
    result.failure = "another start of Hoopdesk did not finish: " + paths_.lock.string();
    return result;
  }
  if (!lock) {
    result.warnings.push_back("cannot use " + paths_.lock.string() +
                              ": a second start cannot reach this program");
    return result;
  }
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(paths_.socket.string()));
  if (socket.waitForConnected(kConnectWaitMs)) {
    if (HandOver(socket, args, result)) return result;
    // The program is ending: this start runs the program once it has gone.
    result.role = TRole::Running;
    result.failure.clear();
  }
  if (!TakeRunLock(result)) return result;
  // Under both locks no second start is at work, and no program runs to take the file.
  SetAsideLeftOver(result);
  Listen(result);
  return result;
}

bool TSingleInstance::TakeRunLock(TStartResult& result) {
  if (paths_.run.empty()) return true;
  bool busy = false;
  std::optional<TStartLock> run = TStartLock::Take(paths_.run, kRunWait, &busy);
  if (run) {
    runLock_ = std::make_unique<TStartLock>(std::move(*run));
    return true;
  }
  if (!busy) {
    result.warnings.push_back("cannot use " + paths_.run.string() +
                              ": a start may run beside a program that is closing");
    return true;
  }
  result.role = TRole::HandOverFailed;
  result.failure = "Hoopdesk has not finished closing after " +
                   std::to_string(kRunWait.count() / 1000) +
                   " s, or runs without taking hand-overs (it holds " + paths_.run.string() +
                   "); start it again once it has ended";
  return false;
}

void TSingleInstance::SetAsideLeftOver(TStartResult& result) const {
  if (!platform::FileExists(paths_.paramFile)) return;
  // A start without arguments handed over nothing to open: there is nothing to tell.
  const auto data = platform::ReadFileBytes(paths_.paramFile, TParamFile::kMaxFileSize);
  if (data && TParamFile::Decode(*data).empty() && platform::RemoveFile(paths_.paramFile)) return;
  if (const auto aside = TParamFile::SetAside(paths_.paramFile, paths_.paramFile)) {
    result.notices.push_back(LeftOverNotice(*aside));
    return;
  }
  const std::string reason = platform::SystemErrorText(platform::GetLastError());
  if (platform::RemoveFile(paths_.paramFile)) {
    result.warnings.push_back("deleted " + paths_.paramFile.string() +
                              ", left unread by an earlier run (it cannot be set aside: " + reason +
                              ")");
    return;
  }
  result.warnings.push_back("cannot set aside " + paths_.paramFile.string() +
                            ", left unread by an earlier run: " + reason);
}

bool TSingleInstance::HandOver(QLocalSocket& socket, const std::vector<std::string>& args,
                               TStartResult& result) {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  std::vector<std::string> absolute;
  absolute.reserve(args.size());
  for (const std::string& arg : args) absolute.push_back(MakeArgumentAbsolute(arg, cwd));
  if (absolute.size() > TParamFile::kMaxArguments) {
    result.warnings.push_back("only the first " + std::to_string(TParamFile::kMaxArguments) +
                              " arguments are handed over");
    absolute.resize(TParamFile::kMaxArguments);
  }

  result.role = TRole::HandOverFailed;
  // A file still here belongs to an earlier start that the running program has not served yet:
  // give it time to be taken while the program will take it, then add to it.
  if (WaitForTake(socket, kTakeWait) == TTakeWait::Closed) return false;
  const bool added = AddToUnread(absolute, result);
  if (!result.failure.empty()) return true;
  if (!added) {
    // Nothing is written yet when the program has gone meanwhile.
    if (!SendRequest(socket, kActivate)) return false;
    if (!TParamFile::Write(paths_.paramFile, absolute)) {
      result.failure = "cannot write " + paths_.paramFile.string() + ": " +
                       platform::SystemErrorText(platform::GetLastError());
      return true;
    }
  }
  if (SendRequest(socket, kParamFile) && Confirmed(socket)) {
    socket.disconnectFromServer();
    result.role = TRole::HandedOver;
    return true;
  }
  return Withdraw(absolute, added, result);
}

bool TSingleInstance::Confirmed(QLocalSocket& socket) const {
  switch (WaitForTake(socket, kOpenWait)) {
    case TTakeWait::Taken:
    case TTakeWait::Held:
      return true;
    case TTakeWait::Unasked:
      // The request has been served: the file went with it, unless it could not be read.
      return !platform::FileExists(paths_.paramFile);
    case TTakeWait::Closed:
    case TTakeWait::TimedOut:
      break;
  }
  return false;
}

bool TSingleInstance::Withdraw(const std::vector<std::string>& args, bool added,
                               TStartResult& result) const {
  std::string error;
  std::optional<TParamFileClaim> claim = TParamFileClaim::Claim(paths_.paramFile, &error);
  if (!claim && error.empty()) {
    // The program took the file after all: it opens the arguments.
    result.role = TRole::HandedOver;
    return true;
  }
  if (claim && (added ? claim->TakeOff(args, &error) : claim->Discard(&error))) {
    result.warnings.push_back(
        "the running Hoopdesk neither took nor held the hand-over: this start runs the program "
        "once that one has ended");
    return false;
  }
  result.failure = "the running Hoopdesk did not take the hand-over, and it stays in " +
                   paths_.paramFile.string() + ": " + error;
  return true;
}

bool TSingleInstance::AddToUnread(const std::vector<std::string>& args,
                                  TStartResult& result) const {
  if (!platform::FileExists(paths_.paramFile)) return false;
  std::string error;
  std::optional<TParamFileClaim> claim = TParamFileClaim::Claim(paths_.paramFile, &error);
  if (!claim) {
    // Taken between the look and the claim: this start writes a file of its own.
    if (error.empty()) return false;
    result.failure = error;
    return false;
  }
  switch (claim->Merge(args, &error)) {
    case TParamFileClaim::TMerge::Merged:
      return true;
    case TParamFileClaim::TMerge::Failed:
      result.failure = error;
      return false;
    case TParamFileClaim::TMerge::Unreadable:
      break;
  }
  // Nothing in it can be opened (the running program drops such a file unread as well): set it
  // aside, so that it stops no hand-over, and hand over a file of this start's own.
  std::string asideError;
  const std::optional<std::filesystem::path> aside = claim->SetAside(&asideError);
  if (!aside) {
    result.failure = error + "; " + asideError;
    return false;
  }
  result.warnings.push_back(error + "; it is set aside as " + aside->string());
  return false;
}

TSingleInstance::TTakeWait TSingleInstance::WaitForTake(QLocalSocket& socket,
                                                        std::chrono::milliseconds wait) const {
  const auto end = std::chrono::steady_clock::now() + wait;
  auto nextAsk = std::chrono::steady_clock::now();
  for (;;) {
    if (!platform::FileExists(paths_.paramFile)) return TTakeWait::Taken;
    if (socket.state() != QLocalSocket::ConnectedState) return TTakeWait::Closed;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return TTakeWait::TimedOut;
    if (now >= nextAsk) {
      if (!SendRequest(socket, kState)) return TTakeWait::Closed;
      nextAsk = now + kAskEvery;
    }
    socket.waitForReadyRead(5);
    while (socket.canReadLine()) {
      const QByteArray answer = socket.readLine(kMaxRequestLine + 1).trimmed();
      if (answer == kHeld) return TTakeWait::Held;
      if (answer == kUnasked) return TTakeWait::Unasked;
    }
    // An answer that never ends is none of ours: stop asking, wait out the time.
    if (socket.bytesAvailable() > kMaxRequestLine) nextAsk = end;
  }
}

bool TSingleInstance::Listen(TStartResult& result) {
  const QString name = QString::fromStdString(paths_.socket.string());
  // Under the lock nobody answered, so a socket file here is a dead program's.
  QLocalServer::removeServer(name);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    result.warnings.push_back("cannot listen on " + paths_.socket.string() + ": " +
                              server_->errorString().toStdString());
    server_.reset();
    return false;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, &TSingleInstance::Accept);
  return true;
}

void TSingleInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // In their order, so that a "state" after a "paramfile" counts that request. Whoever takes
      // a request may run an event loop, in which the socket may close and go.
      const QPointer<QLocalSocket> alive(socket);
      while (alive && alive->canReadLine()) {
        const QByteArray line = alive->readLine(kMaxRequestLine + 1).trimmed();
        if (line == kState) {
          // Answered at once, also from inside a dialog: the asking start waits for it.
          alive->write(Answer(TakeState()));
          alive->write("\n");
          alive->flush();
        } else if (line == kActivate) {
          emit activateRequested();
        } else if (line == kParamFile) {
          emit paramFileRequested();
        }
      }
      // A line that never ends is no request of ours.
      if (alive && alive->bytesAvailable() > kMaxRequestLine) alive->abort();
    });
  }
}
