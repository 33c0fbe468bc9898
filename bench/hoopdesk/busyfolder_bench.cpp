// The design browser on a shared folder that changes while it is browsed, and on huge designs
// that are still being drawn when the operator moves on; in the main window on Qt's offscreen
// platform against a fake machine server.
//
// The busy folder holds 20,000 entries: ".dst" designs and native designs without a control
// file (each asks the folder for one in any case), native pairs, and a few other files. Figures of
// the window's thread:
//   ChooseSettled: choosing the folder after it sat still for longer than the listing cache's
//     settle time; its thumbnails are cached, so this is what the folder itself costs.
//   RefreshAfterNewFile: one file added, then the folder watch's refresh (run at once instead of
//     after its short delay); the thumbnails of the page stay cached.
//   PageWithinSettle / PageSettled: the page drawn again right after a change, and again after
//     the folder sat still.
//   BrowseWhileChanging: eight seconds of turning a page every 100 ms while another thread adds
//     a file to the folder every second; longest_stall_ms is the longest time the window's
//     event loop did not come round (a 1 ms timer's largest gap).
// Counter listings: how often the folder itself was opened for reading (inotify IN_OPEN on it),
// per iteration.
//
// The folder change while huge designs draw: four designs of 3.2 million stitches each in one
// folder, eight small ones in another.
//   SmallPageAlone: choosing the small folder to its last picture shown, nothing else drawing.
//   SmallPageAfterHuge: the same, chosen while the four huge designs are being drawn.
//   CloseWhileHugeDraw: the main window destroyed (its close-time saves included) while the four
//     huge designs are being drawn.
#include <sys/inotify.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hoopdesk/browser/designbrowser.h"
#include "hoopdesk/controls/paintpanel.h"
#include "hoopdesk/designmaker.h"
#include "hoopdesk/mainwindow/pelloraworld.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBusyEntries = 20'000;
constexpr int kHugeStitches = 3'200'000;
constexpr auto kSettle = std::chrono::seconds(4);  // longer than the listing cache's 3 s

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Counts the times a folder itself is opened (a listing of it), by an inotify watch of its own.
// Its closes are watched too: identical events in a row would be merged into one.
class OpenCounter {
 public:
  explicit OpenCounter(const fs::path& folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_ONLYDIR);
  }
  ~OpenCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  // The folder's opens since the last call.
  int Take() {
    int opens = 0;
    alignas(inotify_event) std::array<char, 65536> buffer;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        // Opens of entries inside come with their names; the folder's own come without.
        if ((event->mask & IN_OPEN) != 0 && event->len == 0) ++opens;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opens;
  }

 private:
  int fd_ = -1;
};

std::vector<std::uint8_t> SmallDst(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(512, ' ');
  for (int i = 0; i < 60; ++i)
    designmaker::DstRecord(bytes, static_cast<int>(random() % 81) - 40,
                           static_cast<int>(random() % 81) - 40, 0x00);
  bytes.insert(bytes.end(), {0x00, 0x00, 0xF3});
  return bytes;
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Names as people give them: words, numbers, spaces, capitals.
std::string DesignName(std::mt19937& random, int i) {
  static constexpr std::array<const char*, 12> kWords = {
      "Rose", "butterfly", "LOGO",  "Monogram",   "heart",  "Star",
      "leaf", "Dragon",    "tulip", "Club crest", "anchor", "Wedding"};
  std::string name = kWords[random() % kWords.size()];
  name += random() % 2 ? " " : "_";
  name += kWords[random() % kWords.size()];
  return name + " " + std::to_string(i);
}

void FillBusyFolder(const fs::path& folder) {
  std::mt19937 random(29);
  const std::vector<std::uint8_t> dst = SmallDst(1);
  const TStitchItem native = designmaker::MakeDesign(1, 200, 400, "native", 1);
  const std::vector<std::uint8_t> design = TStitchFormatMarlow::BuildDesignFile(native);
  const std::vector<std::uint8_t> control = TStitchFormatMarlow::BuildCtrlFile(native, nullptr);
  int written = 0;
  for (int i = 0; written < kBusyEntries; ++i) {
    const std::string base = (folder / DesignName(random, i)).string();
    const unsigned kind = random() % 10;
    if (kind < 4) {
      WriteBytes(base + (kind == 0 ? ".DST" : ".dst"), dst);
      written += 1;
    } else if (kind < 6) {
      WriteBytes(base + ".10o", design);
      written += 1;
    } else if (kind < 9) {
      WriteBytes(base + ".10o", design);
      WriteBytes(base + ".00o", control);
      written += 2;
    } else {
      std::ofstream{base + ".txt"};
      written += 1;
    }
  }
}

class Bench {
 public:
  Bench() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "busyfolder_bench";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    world_ = std::make_unique<PelloraWorld>();
    busy_ = world_->Home() / "Shared designs";
    huge_ = world_->Home() / "Huge designs";
    small_ = world_->Home() / "Small designs";
    for (const fs::path& f : {busy_, huge_, small_}) fs::create_directories(f);
    FillBusyFolder(busy_);
    for (int i = 0; i < 4; ++i)
      designmaker::WriteNative(
          huge_ / ("huge" + std::to_string(i) + ".10o"),
          designmaker::MakeDesign(i, kHugeStitches, 900, "huge " + std::to_string(i), i));
    for (int i = 0; i < 8; ++i)
      designmaker::WriteNative(small_ / ("small" + std::to_string(i) + ".10o"),
                               designmaker::MakeDesign(i, 10000, 700, "s", i));
    window_ = world_->StartWindow();
    window_->resize(1180, 900);
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(kSettle);
  }

  TFPellora& Window() { return *window_; }
  TDesignBrowser& Browser() { return window_->Browser(); }
  PelloraWorld& World() { return *world_; }
  static QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }
  const fs::path& Busy() const { return busy_; }
  const fs::path& Huge() const { return huge_; }
  const fs::path& Small() const { return small_; }
  QString Work() const { return Q(world_->Work()); }
  void PaintPage() { Window().Ui().PanelContainer->repaint(); }
  void NewWindow() {
    window_.reset();
    window_ = world_->StartWindow();
    window_->resize(1180, 900);
    QCoreApplication::processEvents();
  }
  void DropWindow() { window_.reset(); }
  // Adds one small design to the busy folder, named to sort after the first page.
  void AddFile() {
    const int n = added_++;
    WriteBytes(busy_ / ("zz added " + std::to_string(n) + ".dst"), SmallDst(n));
  }

  // Runs the event loop until `done` or the limit; false when the limit came first.
  template <class Done>
  static bool Pump(Done done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
  }
  // Lets what is still being drawn finish, so one measurement does not run into the next.
  void WaitForWorkers() {
    Pump([&] { return Browser().Thumbnails().DrawingCount() == 0; }, std::chrono::seconds(300));
  }

 private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<PelloraWorld> world_;
  std::unique_ptr<TFPellora> window_;
  fs::path busy_;
  fs::path huge_;
  fs::path small_;
  std::atomic<int> added_{0};
};

// Never destroyed: Qt's own statics go first at exit. Only its folders are removed then.
Bench& TheBench() {
  static Bench* bench = [] {
    auto* b = new Bench;
    static const fs::path root = b->World().Home().parent_path();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(root, ec);
    });
    return b;
  }();
  return *bench;
}

// Times `measured` once an iteration, after `prepare` (not timed); counter listings is the
// folder's opens during `measured`.
template <class Prepare, class Measured>
void CountedListings(benchmark::State& state, Prepare prepare, Measured measured) {
  Bench& b = TheBench();
  OpenCounter counter(b.Busy());
  int opens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare(b);
    counter.Take();
    state.ResumeTiming();
    measured(b);
    b.PaintPage();
    state.PauseTiming();
    opens += counter.Take();
    state.ResumeTiming();
  }
  state.counters["listings"] = benchmark::Counter(opens, benchmark::Counter::kAvgIterations);
}

// The folder watch has seen the new file: its refresh is due.
void AddAndSee(Bench& b) {
  b.AddFile();
  QElapsedTimer waited;
  waited.start();
  // The watch's notifier is read by the event loop; its refresh itself waits for a timer.
  while (waited.elapsed() < 30) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void ChooseSettled(benchmark::State& state) {
  Bench& b = TheBench();
  b.Browser().ShowFolder(Bench::Q(b.Busy()));  // its thumbnails cached
  b.Browser().ShowFolder(b.Work());
  std::this_thread::sleep_for(kSettle);
  CountedListings(
      state,
      [](Bench& b) {
        b.Browser().ShowFolder(b.Work());
        QCoreApplication::processEvents();
      },
      [](Bench& b) { b.Browser().ShowFolder(Bench::Q(b.Busy())); });
  state.counters["files"] = static_cast<double>(b.Browser().FileList().size());
}
BENCHMARK(ChooseSettled)->Unit(benchmark::kMillisecond)->Iterations(8);

void PageSettled(benchmark::State& state) {
  CountedListings(
      state, [](Bench&) {}, [](Bench& b) { b.Browser().RefreshPage(); });
}
BENCHMARK(PageSettled)->Unit(benchmark::kMillisecond)->Iterations(8);

void RefreshAfterNewFile(benchmark::State& state) {
  CountedListings(state, AddAndSee, [](Bench& b) { b.Browser().WatchFolderNow(); });
}
BENCHMARK(RefreshAfterNewFile)->Unit(benchmark::kMillisecond)->Iterations(8);

void PageWithinSettle(benchmark::State& state) {
  CountedListings(
      state,
      [](Bench& b) {
        AddAndSee(b);
        b.Browser().WatchFolderNow();
      },
      [](Bench& b) { b.Browser().RefreshPage(); });
}
BENCHMARK(PageWithinSettle)->Unit(benchmark::kMillisecond)->Iterations(8);

void BrowseWhileChanging(benchmark::State& state) {
  Bench& b = TheBench();
  double longest = 0;
  int pages = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      while (!stop) {
        b.AddFile();
        for (int i = 0; i < 20 && !stop; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 stall = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      stall = std::max(stall, now - lastTick);
      lastTick = now;
    });
    QTimer turner;
    turner.setInterval(100);
    TImgContainer& container = b.Browser().ImgContainer();
    QObject::connect(&turner, &QTimer::timeout, [&] {
      container.ScrollRows(container.VisibleRows());
      ++pages;
    });
    clock.start();
    probe.start();
    turner.start();
    Bench::Pump([&] { return clock.elapsed() > 8000; });
    probe.stop();
    turner.stop();
    stop = true;
    writer.join();
    longest = std::max(longest, static_cast<double>(stall) / 1e6);
  }
  state.counters["longest_stall_ms"] = longest;
  state.counters["pages"] = pages;
}
BENCHMARK(BrowseWhileChanging)->Unit(benchmark::kMillisecond)->Iterations(2);

// Chooses the small folder and runs the loop until its page is whole; the time it took.
double SmallPage(Bench& b) {
  const auto t0 = Clock::now();
  b.Browser().ShowFolder(Bench::Q(b.Small()));
  if (!Bench::Pump([&] { return b.Browser().SlotsDrawing() == 0; })) return -1;
  return Ms(Clock::now() - t0);
}

// Chooses the huge folder and runs the loop until its four designs are being drawn.
bool StartHuge(Bench& b) {
  b.Browser().ShowFolder(Bench::Q(b.Huge()));
  const bool drawing = Bench::Pump([&] { return b.Browser().SlotsDrawing() == 4; });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return drawing;
}

void SmallPageAlone(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) {
    state.PauseTiming();
    b.WaitForWorkers();
    b.Browser().ShowFolder(b.Work());
    b.Browser().Thumbnails().Clear();
    state.ResumeTiming();
    const double ms = SmallPage(b);
    if (ms < 0) state.SkipWithError("the page was not drawn");
    state.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(SmallPageAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void SmallPageAfterHuge(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) {
    state.PauseTiming();
    b.WaitForWorkers();
    b.Browser().Thumbnails().Clear();
    if (!StartHuge(b)) state.SkipWithError("the huge designs were not drawn");
    state.ResumeTiming();
    const double ms = SmallPage(b);
    if (ms < 0) state.SkipWithError("the page was not drawn");
    state.SetIterationTime(ms / 1000);
  }
  b.WaitForWorkers();
}
BENCHMARK(SmallPageAfterHuge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void CloseWhileHugeDraw(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) {
    state.PauseTiming();
    b.NewWindow();
    b.Browser().Thumbnails().Clear();
    if (!StartHuge(b)) state.SkipWithError("the huge designs were not drawn");
    state.ResumeTiming();
    const auto t0 = Clock::now();
    b.DropWindow();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  b.NewWindow();
}
BENCHMARK(CloseWhileHugeDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
