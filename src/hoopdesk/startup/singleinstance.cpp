#include "hoopdesk/startup/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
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
// A second start's question whether the running program can take an unread file now, and the
// answers.
constexpr const char kState[] = "state";
constexpr const char kHeld[] = "held";
constexpr const char kFree[] = "free";
// How often a second start that waits for a file to be taken asks again.
constexpr std::chrono::milliseconds kAskEvery{100};
// What a notice quotes of a left-over hand-over.
constexpr std::size_t kNoticeArguments = 5;
constexpr std::size_t kNoticeArgumentLength = 160;

bool SendRequest(QLocalSocket& socket, const char* request) {
  socket.write(request);
  socket.write("\n");
  return socket.waitForBytesWritten(kWriteWaitMs) || socket.bytesToWrite() == 0;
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
  }
  paths.paramFile = TParamFile::DefaultPath();
  return paths;
}

TSingleInstance::TSingleInstance(TPaths paths, QObject* parent)
    : QObject(parent), paths_(std::move(paths)) {}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::IsListening() const { return server_ && server_->isListening(); }

void TSingleInstance::SetHeldCheck(std::function<bool()> held) { held_ = std::move(held); }

void TSingleInstance::EndListening() {
  if (!server_) return;
  bool busy = false;
  std::optional<TStartLock> lock = TStartLock::Take(paths_.lock, kEndWait, &busy);
  // The socket file and every connection go with the server: a start that waits for this
  // program to take an unread file stops waiting, adds to it and lets the lock go.
  server_.reset();
  if (!lock) lock = TStartLock::Take(paths_.lock, kEndWait, &busy);
  if (lock) endLock_ = std::make_unique<TStartLock>(std::move(*lock));
}

std::optional<std::vector<std::string>> TSingleInstance::TakeUnopened(
    std::filesystem::file_time_type since) const {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(paths_.paramFile, ec);
  if (ec || written < since) return std::nullopt;
  std::vector<std::string> args;
  TParamFile::Read(paths_.paramFile, [&args](const std::string& arg) { args.push_back(arg); });
  return args;
}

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
    HandOver(socket, args, result);
    return result;
  }
  // Under the lock no second start is at work, and no program runs to take the file.
  SetAsideLeftOver(result);
  Listen(result);
  return result;
}

void TSingleInstance::SetAsideLeftOver(TStartResult& result) const {
  if (!platform::FileExists(paths_.paramFile)) return;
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

void TSingleInstance::HandOver(QLocalSocket& socket, const std::vector<std::string>& args,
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
  // give it time to be taken while the program can take it, then add to it.
  WaitUntilTaken(socket);
  const bool added = AddToUnread(absolute, result);
  if (!result.failure.empty()) return;
  if (!added) {
    SendRequest(socket, kActivate);
    if (!TParamFile::Write(paths_.paramFile, absolute)) {
      result.failure = "cannot write " + paths_.paramFile.string() + ": " +
                       platform::SystemErrorText(platform::GetLastError());
      return;
    }
  }
  if (!SendRequest(socket, kParamFile)) {
    // The file stays: the next start that reaches a running program adds to it.
    result.failure =
        "the running Hoopdesk did not take the request to read " + paths_.paramFile.string();
    return;
  }
  socket.disconnectFromServer();
  result.role = TRole::HandedOver;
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

void TSingleInstance::WaitUntilTaken(QLocalSocket& socket) const {
  const auto end = std::chrono::steady_clock::now() + kTakeWait;
  auto nextAsk = std::chrono::steady_clock::now();
  while (platform::FileExists(paths_.paramFile) && socket.state() == QLocalSocket::ConnectedState) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    if (now >= nextAsk) {
      SendRequest(socket, kState);
      nextAsk = now + kAskEvery;
    }
    socket.waitForReadyRead(5);
    while (socket.canReadLine())
      if (socket.readLine(kMaxRequestLine + 1).trimmed() == kHeld) return;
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
      std::vector<QByteArray> requests;
      while (socket->canReadLine()) {
        QByteArray line = socket->readLine(kMaxRequestLine + 1).trimmed();
        // Answered at once, also from inside a dialog: the asking start waits for it.
        if (line == kState) {
          socket->write(held_ && held_() ? kHeld : kFree);
          socket->write("\n");
          socket->flush();
        } else {
          requests.push_back(std::move(line));
        }
      }
      // A line that never ends is no request of ours.
      if (socket->bytesAvailable() > kMaxRequestLine) socket->abort();
      // The socket is not touched after this: whoever takes a request may run an event loop,
      // in which the socket may close and go.
      for (const QByteArray& line : requests) {
        if (line == kActivate)
          emit activateRequested();
        else if (line == kParamFile)
          emit paramFileRequested();
      }
    });
  }
}
