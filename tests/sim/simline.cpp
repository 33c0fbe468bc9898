/*
 * Runs a TSimMachine on its own thread behind a real file descriptor: the loop polls an eventfd
 * used to wake it together with either the line (an accepted TCP connection or a pty master) or,
 * while no line is up, the listener. Bytes read from the line go to the machine's Receive, and the
 * machine's replies go back through FdPipe on the same descriptor. Other threads reach the machine
 * only by queueing functions with Call, which the loop runs after each poll, so the machine and
 * the descriptors it changes are handled on the loop thread while it runs. The two derived classes
 * set the wire kind in the config, make their descriptor and call Start from their constructors.
 */
#include "sim/simline.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

// Binding port 0 lets the kernel choose a port; getsockname then writes the chosen address into
// `bound`, which callers read the port from.
int ListenOnLoopback(std::uint16_t port, sockaddr_in& bound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  bound = sockaddr_in{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(port);
  bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof bound;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
    ::close(fd);
    // Any failure after the socket is made closes it, so no descriptor leaks.
    return -1;
  }
  return fd;
}

// The machine writes its replies straight into the current line.
class TSimLine::FdPipe final : public IBytePipe {
 public:
  explicit FdPipe(std::atomic<int>& fd) : fd_(fd) {}
  // Rereads fd_ on each pass, so a line the loop thread has closed and set to -1 ends the write;
  // what is left unsent is dropped.
  void Write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const int fd = fd_;
      if (fd < 0) return;
      // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE; the error then ends the
      // write.
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      // A pty master is no socket, so send fails with ENOTSOCK and write is used instead.
      if (n < 0 && errno == ENOTSOCK) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  std::atomic<int>& fd_;
};

TSimLine::TSimLine(TSimConfig config, TLineTiming timing)
    : config_(std::move(config)), timing_(timing) {
  // pipe_ refers to lineFd_ itself, so replies go to whichever line the loop holds at the time;
  // machine_ is built after it because it keeps a reference to the pipe.
  pipe_ = std::make_unique<FdPipe>(lineFd_);
  machine_ = std::make_unique<TSimMachine>(config_, *pipe_);
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TSimLine::~TSimLine() {
  Stop();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// A line given here (the pty) is not owned: it stays open on a hang-up and is left for the caller
// to close; with -1, lines accepted from listenFd are owned.
void TSimLine::Start(int listenFd, int lineFd) {
  listenFd_ = listenFd;
  lineFd_ = lineFd;
  ownsLine_ = lineFd < 0;
  thread_ = std::thread([this] { Run(); });
}

void TSimLine::Stop() {
  // Returns at once if the thread never started or was already stopped, so the derived destructors
  // and ours can both call it.
  if (!thread_.joinable()) return;
  stop_ = true;
  Wake();
  thread_.join();
  // The descriptors are closed only after the join, when the loop can no longer be polling or
  // writing them.
  if (ownsLine_ && lineFd_ >= 0) ::close(lineFd_);
  lineFd_ = -1;
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

void TSimLine::Wake() {
  std::uint64_t one = 1;
  // Adding 1 to the eventfd counter makes it readable, which ends the loop's poll at once; the
  // loop reads the counter back to zero.
  [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void TSimLine::Call(const std::function<void(TSimMachine&)>& fn) {
  bool done = false;
  {
    std::lock_guard lock(mutex_);
    // done is set under mutex_ after fn returns, and the caller waits for it, so fn may use the
    // caller's locals; called from the loop thread itself, Call would wait forever, since only
    // that thread runs the queue.
    calls_.push_back([&](TSimMachine& m) {
      fn(m);
      std::lock_guard inner(mutex_);
      done = true;
      changed_.notify_all();
    });
  }
  Wake();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return done; });
}

bool TSimLine::WaitFor(const std::function<bool(TSimMachine&)>& pred,
                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Checks pred through Get every 5 ms until it holds or the deadline passes; a pred that holds at
  // once returns true without sleeping.
  while (!Get<bool>(pred)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void TSimLine::SetTiming(TLineTiming timing) {
  // Set on the loop thread, which reads timing_ without a lock; the new periods apply once the
  // keep-alive and tick already scheduled have come.
  Call([&](TSimMachine&) { timing_ = timing; });
}

void TSimLine::DropLine() {
  Call([&](TSimMachine& machine) {
    // Only an owned line is closed, so on a pty this does nothing.
    if (ownsLine_ && lineFd_ >= 0) {
      ::close(lineFd_);
      lineFd_ = -1;
      machine.LineDropped();
    }
  });
}

void TSimLine::ReplaceListener(int listenFd) {
  Call([&](TSimMachine&) {
    // Done on the loop thread, so poll is never left watching a descriptor closed under it; -1
    // leaves nothing to accept once the line is gone.
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = listenFd;
  });
}

void TSimLine::Run() {
  using Clock = std::chrono::steady_clock;
  auto nextKeepAlive = Clock::now() + timing_.keepAlive;
  auto nextTick = Clock::now() + timing_.sewTick;
  std::uint8_t buffer[1024];
  while (!stop_) {
    const auto now = Clock::now();
    // Keep-alives go only while a line is up and the period is positive; a zero period means none
    // are sent.
    if (lineFd_ >= 0 && timing_.keepAlive.count() > 0 && now >= nextKeepAlive) {
      machine_->SendKeepAlive();
      nextKeepAlive = now + timing_.keepAlive;
    }
    // The tick runs whether or not a line is up; the machine itself returns at once when it is not
    // sewing.
    if (now >= nextTick) {
      machine_->Tick();
      nextTick = now + timing_.sewTick;
    }
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
    // The line is watched when there is one, otherwise the listener, so a new connection is taken
    // only after the previous line has gone.
    if (lineFd_ >= 0) {
      fds[1].fd = lineFd_;
    } else if (listenFd_ >= 0) {
      fds[1].fd = listenFd_;
    }
    // The 20 ms bound on the wait also bounds how late a keep-alive or a tick can come.
    int wait_ms = 20;
    const int n = ::poll(fds, 2, wait_ms);
    if (n < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] auto r = ::read(wakeFd_, &count, sizeof count);
    }
    // Queued calls run after the wake and before line input, so a call from Call is never waiting
    // behind a blocked read.
    for (;;) {
      std::function<void(TSimMachine&)> call;
      {
        std::lock_guard lock(mutex_);
        if (calls_.empty()) break;
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call(*machine_);
    }
    // Any event, hang-up and error included, leads to an accept or a read, so a closed line shows
    // as a read of 0 or an error.
    if (fds[1].fd >= 0 && fds[1].revents != 0) {
      if (lineFd_ < 0) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          lineFd_ = fd;
          // A new connection waits a full period before its first keep-alive.
          nextKeepAlive = Clock::now() + timing_.keepAlive;
        }
      } else {
        const ssize_t got = ::read(lineFd_, buffer, sizeof buffer);
        if (got > 0) {
          machine_->Receive(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)));
        } else if (ownsLine_ && (got == 0 || (errno != EINTR && errno != EAGAIN))) {
          ::close(lineFd_);  // the server closed its end
          lineFd_ = -1;
          machine_->LineDropped();
        } else if (!ownsLine_) {
          // The pause keeps the loop from spinning while the pty master keeps reporting that no
          // slave is open.
          std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no slave open yet
        }
      }
    }
  }
}

// The config is copied with its wire set to TCP before the base is built from it; port_ is taken
// from `bound`, so a requested port of 0 becomes the port the kernel chose.
TSimTcpMachine::TSimTcpMachine(TSimConfig config, TLineTiming timing, std::uint16_t port)
    : TSimLine(
          [&] {
            config.wire = Wire::kTcp;
            return config;
          }(),
          timing) {
  sockaddr_in bound{};
  const int fd = ListenOnLoopback(port, bound);
  port_ = ntohs(bound.sin_port);
  Start(fd, -1);
}

TSimTcpMachine::~TSimTcpMachine() { Stop(); }

void TSimTcpMachine::SetReachable(bool reachable) {
  sockaddr_in bound{};
  // Listening again on port_ keeps ConnInfo right for the reachable machine; unreachable replaces
  // the listener with -1, closing the old one.
  ReplaceListener(reachable ? ListenOnLoopback(port_, bound) : -1);
}

TConnInfo TSimTcpMachine::ConnInfo() const {
  TConnInfo info{};
  info.tcpip = 1;
  info.b1 = 127;
  info.b4 = 1;
  // port_ is kept in host order and given here in network order.
  info.port = htons(port_);
  return info;
}

// The slave is put in raw mode so bytes pass unchanged and then closed, since it is opened by its
// path from the environment variable for COM index comIndex + 1; if openpty fails, master_ stays
// -1 and the loop starts with no line.
TSimPtyMachine::TSimPtyMachine(TSimConfig config, int comIndex, TLineTiming timing)
    : TSimLine(
          [&] {
            config.wire = Wire::kSerial;
            return config;
          }(),
          timing),
      comIndex_(comIndex) {
  int slave = -1;
  char name[128] = {};
  if (::openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::close(slave);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    slavePath_ = name;
    const std::string var = "PELLORA_COM" + std::to_string(comIndex + 1);
    ::setenv(var.c_str(), slavePath_.c_str(), 1);
  }
  Start(-1, master_);
}

TSimPtyMachine::~TSimPtyMachine() {
  // The thread is stopped before master_ is closed, since the loop may still be reading it.
  Stop();
  if (master_ >= 0) ::close(master_);
  const std::string var = "PELLORA_COM" + std::to_string(comIndex_ + 1);
  ::unsetenv(var.c_str());
}

TConnInfo TSimPtyMachine::ConnInfo(std::uint16_t baudRate) const {
  TConnInfo info{};
  info.tcpip = 0;
  // port carries the COM index here, not a network port.
  info.port = static_cast<std::uint16_t>(comIndex_);
  info.baudRate = baudRate;
  return info;
}

}  // namespace sim
