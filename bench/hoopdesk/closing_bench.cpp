// The end of the real hoopdesk program while huge designs are being drawn, and a second start
// during that end; against a running PelService, on Qt's offscreen platform.
//
// The program starts in a folder of four designs of 3.2 million stitches each; once it has
// drawn for a while it gets SIGTERM. EndAfterTerm: from SIGTERM to the end of the process (the
// iteration time; its window closes within milliseconds of the signal). A second start with a
// design is launched 100 ms after the signal: counter second_started is the share of second
// starts that ran as a program of their own (exit code 0 once ended), second_handed_over the
// share that reported a hand-over (code 1) to the program that was ending.
//
// PELLORA_BENCH_HOOPDESK and PELLORA_BENCH_PELSERVICE name other builds of the two programs to
// measure (an older build beside this one).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QSettings>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hoopdesk/designmaker.h"
#include "rpc/registration.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kHugeStitches = 3'200'000;

std::string Program(const char* variable, const char* built) {
  const char* other = std::getenv(variable);
  return other != nullptr && *other != '\0' ? other : built;
}
const std::string kHoopdesk = Program("PELLORA_BENCH_HOOPDESK", HOOPDESK_PATH);
const std::string kPelService = Program("PELLORA_BENCH_PELSERVICE", PELSERVICE_PATH);

pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit code, or -1 when the process did not end within the limit.
int WaitEnd(pid_t pid, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

void Kill(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

class World {
 public:
  World() {
    char tmpl[] = "/tmp/pellora-closing-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    // The work folder exists, so the program opens in the folder it was last in.
    for (const char* sub : {"home", "run", "config", "Huge designs", "PEL_design"})
      fs::create_directory(root_ / sub);
    fs::permissions(root_ / "run", fs::perms::owner_all);
    ::setenv("PELLORA_HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("PELLORA_INSTANCE", ("closing" + std::to_string(::getpid())).c_str(), 1);
    ::setenv("PELLORA_SLP_ADDRESS", "127.0.0.1:9", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    rpc::RegisterServer(kPelService);
    QSettings(rpc::SettingsFilePath(), QSettings::IniFormat)
        .setValue("CurrentDir", QString::fromStdString((root_ / "Huge designs").string()));
    for (int i = 0; i < 4; ++i)
      designmaker::WriteNative(
          root_ / "Huge designs" / ("huge" + std::to_string(i) + ".10o"),
          designmaker::MakeDesign(i, kHugeStitches, 900, "huge " + std::to_string(i), i));
    design_ = root_ / "small.10o";
    designmaker::WriteNative(design_, designmaker::MakeDesign(1, 500, 400, "small", 1));
    server_ = Spawn({kPelService});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~World() {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const fs::path& Design() const { return design_; }

 private:
  fs::path root_;
  fs::path design_;
  pid_t server_ = -1;
};

void EndAfterTerm(benchmark::State& state) {
  static World world;
  int started = 0;
  int handedOver = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const pid_t running = Spawn({kHoopdesk});
    // Time to show the window and have the four designs well under way.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    state.ResumeTiming();
    const auto t0 = Clock::now();
    ::kill(running, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const pid_t second = Spawn({kHoopdesk, world.Design().string()});
    const int code = WaitEnd(running, std::chrono::seconds(120));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    state.PauseTiming();
    if (code < 0) {
      Kill(running);
      state.SkipWithError("the program did not end");
    }
    // A second start that became the program runs on: it is ended in its turn.
    const int secondCode = WaitEnd(second, std::chrono::seconds(15));
    if (secondCode == 1) ++handedOver;
    if (secondCode < 0) {
      ::kill(second, SIGTERM);
      if (WaitEnd(second, std::chrono::seconds(60)) == 0) ++started;
      Kill(second);
    }
    state.ResumeTiming();
  }
  state.counters["second_started"] =
      benchmark::Counter(started, benchmark::Counter::kAvgIterations);
  state.counters["second_handed_over"] =
      benchmark::Counter(handedOver, benchmark::Counter::kAvgIterations);
}
BENCHMARK(EndAfterTerm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
