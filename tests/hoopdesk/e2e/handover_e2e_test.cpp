// The real hoopdesk on a virtual X server, handing over and closing: two second starts ten
// seconds apart while the running program sits in a modal dialog are both opened once it closes,
// nothing deleted unread; eight starts during a dialog each end at once and are all queued; files
// whose names are not UTF-8 are handed over and queued by their own bytes; a hand-over left by an
// earlier run is set aside with a notice; a second start that cannot write its file says why and
// ends with its own exit code; SIGTERM and SIGHUP save what "Exit" saves, also when the temporary
// folder cannot be written; a start during the close is taken or runs itself, and designs handed
// over into a dialog that the end closed are named by the next start.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSettings>
#include <QString>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hoopdesk/designmaker.h"
#include "hoopdesk/e2e/e2ekit.h"
#include "hoopdesk/startup/paramfile.h"
#include "platform/fileutil.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e;

constexpr int kHandedOver = 1;
constexpr int kHandOverFailed = 2;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The arguments the unread hand-over file holds; none when there is no file.
std::optional<std::vector<std::string>> UnreadArguments(const std::filesystem::path& param) {
  const auto bytes = platform::ReadFileBytes(param, TParamFile::kMaxFileSize);
  if (!bytes) return std::nullopt;
  return TParamFile::Decode(*bytes);
}

// Dark pixels in the ring between `inner` and `outer` pixels around the centre of `area`, off
// the centre lines and the needle mark there: stitches that come that near the centre.
int DarkPixelsInRing(const QImage& image, const QRect& area, int inner, int outer) {
  const QPoint centre = area.center();
  int count = 0;
  for (int y = centre.y() - outer; y <= centre.y() + outer; ++y)
    for (int x = centre.x() - outer; x <= centre.x() + outer; ++x) {
      const int dx = x - centre.x();
      const int dy = y - centre.y();
      const int d2 = dx * dx + dy * dy;
      if (d2 < inner * inner || d2 > outer * outer || std::abs(dx) < 4 || std::abs(dy) < 4 ||
          !image.valid(x, y))
        continue;
      const QColor c = image.pixelColor(x, y);
      if (c.red() < 96 && c.green() < 96 && c.blue() < 96) ++count;
    }
  return count;
}

using HandOverEndToEnd = e2e::Program;

TEST_F(HandOverEndToEnd, TwoStartsDuringAModalDialogAreBothOpenedWhenItCloses) {
  TTwoMachines machines;
  ASSERT_TRUE(machines.agent->Ok());
  const std::filesystem::path small = world.root() / "small.10o";
  const std::filesystem::path big = world.root() / "big.10o";
  ASSERT_TRUE(WriteDesign(small, 300));
  ASSERT_TRUE(WriteDesign(big, 1500));

  ASSERT_TRUE(StartRunning());
  std::unique_ptr<rpc::PelSrvClient> server = world.Attach(15s);
  ASSERT_NE(server, nullptr) << "hoopdesk did not start PelService";
  ASSERT_TRUE(MachinesConnected(*server, 2, 20s));

  ASSERT_TRUE(OpenSettingDialog("r", "Recent Files")) << "no Recent Files dialog";

  // The first start finds no unread file and ends at once; the second finds the first's file
  // still unread and, the program holding its hand-overs back, adds its own arguments to it.
  const auto firstStarted = std::chrono::steady_clock::now();
  // Generous limits: a start under AddressSanitizer on a loaded machine takes seconds.
  EXPECT_EQ(FinishChild(Spawn({HOOPDESK_PATH, small.string() + "/1"}, errors), 30s), kHandedOver);
  std::this_thread::sleep_until(firstStarted + 10s);
  EXPECT_EQ(FinishChild(Spawn({HOOPDESK_PATH, big.string() + "/2"}, errors), 45s), kHandedOver);

  EXPECT_TRUE(WindowShown("Recent Files"));
  EXPECT_EQ(UnreadArguments(param),
            (std::vector<std::string>{small.string() + "/1", big.string() + "/2"}))
      << "nothing is read inside the dialog, and nothing is deleted unread";

  ASSERT_TRUE(TypeInto("Recent Files", {"Escape"}));
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(param); }, 10s))
      << "the hand-over was not taken after the dialog closed";

  // The layout shows the second design, the last one opened: no activation of the second start
  // cleared it afterwards. The layout fits the design it shows: the big star's points start near
  // its centre, the small one's only outside the ring.
  const std::string shots = PELLORA_SCREENSHOT_DIR;
  std::filesystem::create_directories(shots);
  const QRect layoutArea(4, 47, 696, 666);
  int ring = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QImage shot = Grab(shots + "/hoopdesk_handover_after_dialog.png", errors);
        ring = shot.isNull() ? 0 : DarkPixelsInRing(shot, layoutArea, 50, 140);
        return ring > 500;
      },
      10s))
      << "the layout does not show the big design: " << ring << " dark pixels in the ring";

  // Both designs were opened and queued, each on its machine.
  std::set<int> extents;
  for (sim::TSimTcpMachine* machine : {&machines.first, &machines.second}) {
    machine->Call([](sim::TSimMachine& m) { m.OfferTransfer(); });
    EXPECT_TRUE(machine->WaitFor([](sim::TSimMachine& m) { return m.TransferComplete(); }, 15s))
        << "a machine received no design";
    extents.insert(machine->Get<int>([](sim::TSimMachine& m) { return m.Header().right; }));
  }
  EXPECT_EQ(extents, (std::set<int>{300, 1500}));

  ::kill(running, SIGTERM);
  EXPECT_EQ(FinishChild(running, 20s), 0);
  server.reset();
}

// One normal simulated machine on TCP loopback, announced by discovery as SIM-1: machine 1.
struct TOneMachine {
  sim::TSimTcpMachine machine{TTwoMachines::TcpConfig(), {std::chrono::milliseconds(1000)}};
  std::unique_ptr<sim::TSimSlpAgent> agent = AnnounceMachines(
      {sim::MachineUrl("127.0.0.1", machine.Port(), "SIM-1", "02:00:00:00:00:01")});
};

// The machine asks for a design `count` times, each time until one begins (the program takes a
// hand-over's file before it has queued the designs in it) and then until it was received
// whole; the outer radius of each design received, in order. Fewer when no more came.
std::vector<int> ReceivedDesigns(sim::TSimTcpMachine& machine, int count) {
  std::vector<int> radii;
  std::string last;
  const auto begun = [&](sim::TSimMachine& m) { return m.Header().fileName != last; };
  for (int i = 0; i < count; ++i) {
    bool began = false;
    for (int offer = 0; offer < 6 && !began; ++offer) {
      machine.Call([](sim::TSimMachine& m) { m.OfferTransfer(); });
      began = machine.WaitFor(begun, 2s);
    }
    if (!began || !machine.WaitFor([](sim::TSimMachine& m) { return m.TransferComplete(); }, 15s))
      break;
    last = machine.Get<std::string>([](sim::TSimMachine& m) { return m.Header().fileName; });
    radii.push_back(machine.Get<int>([](sim::TSimMachine& m) { return m.Header().right; }));
  }
  return radii;
}

// Eight second starts while the running program shows a dialog: the first writes the hand-over
// file, each of the others adds to it without waiting for a take that cannot come while the
// dialog is open (the old wait was 5 s a start). Once the dialog closes, every design is queued
// on its machine, in the order of the starts.
TEST_F(HandOverEndToEnd, EightStartsDuringADialogAllArriveWithoutWaiting) {
  TOneMachine one;
  ASSERT_TRUE(one.agent->Ok());
  std::vector<std::filesystem::path> designs;
  for (int i = 0; i < 8; ++i) {
    designs.push_back(world.root() / ("star" + std::to_string(i) + ".10o"));
    ASSERT_TRUE(WriteDesign(designs.back(), 300 + 50 * i));
  }
  ASSERT_TRUE(StartRunning());
  std::unique_ptr<rpc::PelSrvClient> server = world.Attach(15s);
  ASSERT_NE(server, nullptr) << "hoopdesk did not start PelService";
  ASSERT_TRUE(MachinesConnected(*server, 1, 20s));
  ASSERT_TRUE(OpenSettingDialog("r", "Recent Files")) << "no Recent Files dialog";

  for (const std::filesystem::path& design : designs) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(FinishChild(Spawn({HOOPDESK_PATH, design.string() + "/1"}, errors), 30s),
              kHandedOver);
    const auto took = std::chrono::steady_clock::now() - started;
    // The whole start of an AddressSanitizer program on a shared machine, not only its wait.
    EXPECT_LT(took, 4s) << design << ": a start waited for the dialog";
    std::printf("second start of %s: %lld ms\n", design.filename().c_str(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  }
  EXPECT_TRUE(WindowShown("Recent Files"));
  const auto unread = UnreadArguments(param);
  ASSERT_TRUE(unread.has_value());
  EXPECT_EQ(unread->size(), 8u) << "one file holds every start's design";

  ASSERT_TRUE(TypeInto("Recent Files", {"Escape"}));
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(param); }, 10s));
  EXPECT_EQ(ReceivedDesigns(one.machine, 9),
            (std::vector<int>{300, 350, 400, 450, 500, 550, 600, 650}))
      << "each design once, in the order of the starts";

  ::kill(running, SIGTERM);
  EXPECT_EQ(FinishChild(running, 20s), 0);
  server.reset();
}

// Linux file names are bytes: designs whose names are not UTF-8, two of them shown alike, in the
// folder the program shows and handed over as "NAME/1". Each is opened by its own bytes and
// queued: the machine receives exactly the design of each name, in the order of the starts.
TEST_F(HandOverEndToEnd, NamesThatAreNotUtf8AreHandedOverAndQueuedAsTheirOwnFiles) {
  TOneMachine one;
  ASSERT_TRUE(one.agent->Ok());
  const std::filesystem::path folder = world.root() / "bytes";
  std::filesystem::create_directories(folder);
  const std::vector<std::pair<std::string, int>> designs = {
      {"a\xFE.10o", 900}, {"a\xFF.10o", 300}, {"\xFF(invalid.10o", 600}, {"Ros\xE9.10o", 450}};
  for (const auto& [name, radius] : designs) ASSERT_TRUE(WriteDesign(folder / name, radius));
  std::filesystem::create_directories(world.root() / "PEL_design");
  QSettings(rpc::SettingsFilePath(), QSettings::IniFormat)
      .setValue("CurrentDir", QString::fromStdString(folder.string()));

  ASSERT_TRUE(StartRunning());
  std::unique_ptr<rpc::PelSrvClient> server = world.Attach(15s);
  ASSERT_NE(server, nullptr) << "hoopdesk did not start PelService";
  ASSERT_TRUE(MachinesConnected(*server, 1, 20s));
  const std::string shots = PELLORA_SCREENSHOT_DIR;
  std::filesystem::create_directories(shots);
  Grab(shots + "/hoopdesk_handover_byte_names_folder.png", errors);

  std::vector<int> radii;
  for (const auto& [name, radius] : designs) {
    EXPECT_EQ(FinishChild(Spawn({HOOPDESK_PATH, (folder / name).string() + "/1"}, errors), 30s),
              kHandedOver);
    radii.push_back(radius);
  }
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(param); }, 10s));
  EXPECT_EQ(ReceivedDesigns(one.machine, static_cast<int>(designs.size()) + 1), radii)
      << "each design once, by its own name";
  Grab(shots + "/hoopdesk_handover_byte_names_sent.png", errors);
  EXPECT_FALSE(WindowShown("Hoopdesk")) << "an error box";

  ::kill(running, SIGTERM);
  EXPECT_EQ(FinishChild(running, 20s), 0);
  server.reset();
}

// A hand-over file that the last run never took (a hand-over into a dialog, then the session
// ended): the next run sets it aside and says so over its window, and the next hand-over comes
// at once and alone: its design is queued, the old one is not.
TEST_F(HandOverEndToEnd, AHandOverLeftByAnEarlierRunIsSetAsideWithANotice) {
  TOneMachine one;
  ASSERT_TRUE(one.agent->Ok());
  const std::filesystem::path old = world.root() / "old.10o";
  const std::filesystem::path fresh = world.root() / "new.10o";
  ASSERT_TRUE(WriteDesign(old, 300));
  ASSERT_TRUE(WriteDesign(fresh, 900));
  std::filesystem::create_directories(home);
  ASSERT_TRUE(TParamFile::Write(param, {old.string() + "/1"}));

  ASSERT_TRUE(StartRunning());
  std::unique_ptr<rpc::PelSrvClient> server = world.Attach(15s);
  ASSERT_NE(server, nullptr) << "hoopdesk did not start PelService";
  ASSERT_TRUE(MachinesConnected(*server, 1, 20s));
  EXPECT_TRUE(WaitUntil([&] { return WindowShown("Warning"); }, 15s)) << "no notice";
  const std::string shots = PELLORA_SCREENSHOT_DIR;
  std::filesystem::create_directories(shots);
  Grab(shots + "/hoopdesk_handover_left_over_notice.png", errors);
  EXPECT_FALSE(std::filesystem::exists(param));
  std::vector<std::filesystem::path> asides;
  for (const auto& entry : std::filesystem::directory_iterator(home))
    if (entry.path().filename().string().rfind("param.txt.left-", 0) == 0)
      asides.push_back(entry.path());
  ASSERT_EQ(asides.size(), 1u);
  EXPECT_EQ(UnreadArguments(asides[0]), (std::vector<std::string>{old.string() + "/1"}));
  EXPECT_NE(ReadText(errors).find(old.string() + "/1"), std::string::npos)
      << "the notice names the design";

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(FinishChild(Spawn({HOOPDESK_PATH, fresh.string() + "/1"}, errors), 30s), kHandedOver);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, 4s) << "the start waited for the old file";
  std::printf(
      "first hand-over of the run: %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(param); }, 10s));
  EXPECT_EQ(ReceivedDesigns(one.machine, 2), std::vector<int>{900})
      << "the new design alone is queued";

  EXPECT_TRUE(AnswerBox("Warning"));
  ::kill(running, SIGTERM);
  EXPECT_EQ(FinishChild(running, 20s), 0);
  server.reset();
}

// The data folder turns read-only after the first start: the second start cannot write its
// file, says so on standard error and in a box, and ends with its own code.
TEST_F(HandOverEndToEnd, ASecondStartThatCannotWriteSaysWhyAndEndsWithItsOwnCode) {
  ASSERT_TRUE(StartRunning());
  std::unique_ptr<rpc::PelSrvClient> server = world.Attach(15s);
  ASSERT_NE(server, nullptr);

  ASSERT_EQ(::chmod(home.c_str(), 0500), 0);
  std::vector<std::string> start = {HOOPDESK_PATH, (world.root() / "rose.10o").string()};
  // Root writes into any folder: without the capabilities that allow it, it meets the mode too.
  if (::geteuid() == 0) {
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs setpriv as root";
    start.insert(start.begin(),
                 {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search",
                  "--inh-caps", "-dac_override,-dac_read_search"});
  }
  const std::string secondErrors = (world.root() / "second.err").string();
  const pid_t second = children.Add(Spawn(start, secondErrors));
  ASSERT_GT(second, 0);

  EXPECT_TRUE(WaitUntil([&] { return WindowShown("Hoopdesk: hand-over failed"); }, 15s) &&
              AnswerBox("Hoopdesk: hand-over failed"))
      << "no box that says why";
  EXPECT_EQ(FinishChild(second, 15s), kHandOverFailed);
  const std::string said = ReadText(secondErrors);
  EXPECT_NE(said.find("cannot write " + param.string() + ": Permission denied"), std::string::npos)
      << said;
  EXPECT_FALSE(std::filesystem::exists(param));

  ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
  ::kill(running, SIGTERM);
  EXPECT_EQ(FinishChild(running, 20s), 0);
  server.reset();
}

// What one run leaves in the settings store and the system colour table, after it changed the
// table and was ended by `end`.
class HandOverEndToEndSignals : public HandOverEndToEnd {
 protected:
  struct TSaved {
    std::string settings;
    std::string colours;
  };

  // The files, or none with *why set.
  std::optional<TSaved> RunAndEnd(const std::function<void()>& end, std::string* why) {
    std::filesystem::remove(rpc::SettingsFilePath().toStdString());
    std::filesystem::remove(home / "SysColor.dat");
    auto fail = [&](const char* step) {
      *why = step;
      return std::nullopt;
    };
    if (!rpc::RegisterServer(PELSERVICE_PATH)) return fail("cannot register PelService");
    if (!StartRunning()) return fail("no window");
    if (!world.Attach(15s)) return fail("no PelService");
    // Deletes the first stitch colour in "Stitch & Machine Color": the table must be saved.
    if (!OpenSettingDialog("s", "Color Setting")) return fail("no Color Setting dialog");
    if (!TypeInto("Color Setting", {"alt+d", "alt+o"}) ||
        !WaitUntil([&] { return !WindowShown("Color Setting"); }, 5s))
      return fail("the Color Setting dialog did not close");
    end();
    const int code = FinishChild(running, 20s);
    if (code != 0) {
      *why = "exit code " + std::to_string(code);
      return std::nullopt;
    }
    return TSaved{ReadText(rpc::SettingsFilePath().toStdString()), ReadText(home / "SysColor.dat")};
  }
};

// A temporary folder that nothing can be written into (a file stands at its name): the close
// still saves the run's settings into their own folder.
TEST_F(HandOverEndToEndSignals, ATemporaryFolderThatCannotBeWrittenLosesNoSettings) {
  const std::filesystem::path blocked = world.root() / "not-a-folder";
  std::ofstream(blocked) << "x";
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", blocked.c_str(), 1);
  std::string why;
  const auto ended = RunAndEnd([&] { ::kill(running, SIGTERM); }, &why);
  if (before)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  ASSERT_TRUE(ended) << why;
  EXPECT_NE(ended->settings.find("PanelWidth="), std::string::npos) << ended->settings;
  EXPECT_NE(ended->settings.find("CurrentDir="), std::string::npos) << ended->settings;
  EXPECT_NE(ended->colours.find("[SysColor]"), std::string::npos) << ended->colours;
}

TEST_F(HandOverEndToEndSignals, TermAndHangUpSaveWhatExitSaves) {
  std::string why;
  // "E&xit" in the File menu, again when a key came before the menu.
  const auto exited = RunAndEnd(
      [&] {
        for (int attempt = 0; attempt < 3; ++attempt) {
          XdoTool({"mousemove", "20", "8", "click", "1", "sleep", "0.5", "key", "x"}, errors);
          if (WaitUntil([&] { return RunningEnded(); }, 5s)) return;
          XdoTool({"key", "Escape"}, errors);
        }
      },
      &why);
  ASSERT_TRUE(exited) << "the run ended by Exit: " << why;
  EXPECT_NE(exited->settings.find("PanelWidth="), std::string::npos) << exited->settings;
  EXPECT_NE(exited->colours.find("[SysColor]"), std::string::npos) << exited->colours;

  for (const int signal : {SIGTERM, SIGHUP}) {
    const auto ended = RunAndEnd([&] { ::kill(running, signal); }, &why);
    ASSERT_TRUE(ended) << "the run ended by " << sigabbrev_np(signal) << ": " << why;
    EXPECT_EQ(ended->settings, exited->settings) << sigabbrev_np(signal);
    EXPECT_EQ(ended->colours, exited->colours) << sigabbrev_np(signal);
  }
}

}  // namespace

namespace {

// The pid of the visible main window's program, or -1.
pid_t MainWindowPid(const std::string& errFile) {
  const std::string out = errFile + ".pid";
  const pid_t pid =
      Spawn({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Pellora$", "getwindowpid"},
            errFile, out);
  if (pid <= 0 || FinishChild(pid, 10s) != 0) return -1;
  std::ifstream in(out);
  long found = -1;
  in >> found;
  return static_cast<pid_t>(found);
}

// A start while the program ends, its huge designs still being drawn: either it reached the
// program while that still took hand-overs, and the program took its file, or it waits until the
// program has ended and runs as the program itself, its design in its own window. It is never
// "handed over" to a program that can no longer open it, and no other program appears.
TEST_F(HandOverEndToEnd, AStartDuringTheCloseIsTakenOrRunsItself) {
  const std::filesystem::path huge = world.root() / "huge designs";
  std::filesystem::create_directories(huge);
  designmaker::WriteFarDst(huge / "east.dst", 1);
  designmaker::WriteFarDst(huge / "west.dst", -1);
  // The work folder exists, so the program opens in the folder it was last in.
  std::filesystem::create_directories(world.root() / "PEL_design");
  QSettings(rpc::SettingsFilePath(), QSettings::IniFormat)
      .setValue("CurrentDir", QString::fromStdString(huge.string()));
  const std::filesystem::path big = world.root() / "big.10o";
  ASSERT_TRUE(WriteDesign(big, 1500));

  ASSERT_TRUE(StartRunning());
  std::unique_ptr<rpc::PelSrvClient> server = world.Attach(15s);
  ASSERT_NE(server, nullptr) << "hoopdesk did not start PelService";
  std::this_thread::sleep_for(2s);  // the huge designs are being drawn

  ::kill(running, SIGTERM);
  const pid_t second = children.Add(Spawn({HOOPDESK_PATH, big.string()}, errors));
  EXPECT_EQ(FinishChild(running, 20s), 0);

  const int handedOver = WaitExitCode(second, 0ms);
  if (handedOver >= 0) {
    // It met the program before the close: the program took its file before it ended.
    std::printf("the start during the close was handed over\n");
    EXPECT_EQ(handedOver, kHandedOver);
    EXPECT_FALSE(std::filesystem::exists(param)) << "handed over to a program that never took it";
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(MainWindowPid(errors), -1) << "a program appeared that nobody started";
    server.reset();
    return;
  }
  std::printf("the start during the close runs itself\n");
  pid_t shown = -1;
  EXPECT_TRUE(WaitUntil(
      [&] {
        shown = MainWindowPid(errors);
        return shown > 0;
      },
      60s))
      << "the start shows no window";
  EXPECT_EQ(shown, second) << "the window is not the start's own";
  const std::string shots = PELLORA_SCREENSHOT_DIR;
  std::filesystem::create_directories(shots);
  const QRect layoutArea(4, 47, 696, 666);
  int ring = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QImage shot = Grab(shots + "/hoopdesk_start_during_close.png", errors);
        ring = shot.isNull() ? 0 : DarkPixelsInRing(shot, layoutArea, 50, 140);
        return ring > 500;
      },
      30s))
      << "the new window does not show the design: " << ring << " dark pixels in the ring";
  EXPECT_FALSE(std::filesystem::exists(param)) << "nothing left unread";
  EXPECT_EQ(CountWindows("Warning", errors), 0) << "its own design is named as left over";

  ::kill(second, SIGTERM);
  EXPECT_EQ(FinishChild(second, 30s), 0);
  server.reset();
}

// Designs handed over while a dialog is open, then the program is ended from inside the dialog:
// no window opened them, and nothing opens them unasked. No new program appears; the designs stay
// in "param.txt", and the next start of the program sets them aside and names them in a notice.
TEST_F(HandOverEndToEnd, DesignsHandedOverDuringADialogThatEndedAreNamedByTheNextStart) {
  const std::filesystem::path rose = world.root() / "rose.10o";
  ASSERT_TRUE(WriteDesign(rose, 700));
  ASSERT_TRUE(StartRunning());
  std::unique_ptr<rpc::PelSrvClient> server = world.Attach(15s);
  ASSERT_NE(server, nullptr) << "hoopdesk did not start PelService";
  ASSERT_TRUE(OpenSettingDialog("r", "Recent Files")) << "no Recent Files dialog";
  EXPECT_EQ(FinishChild(Spawn({HOOPDESK_PATH, rose.string() + "/1"}, errors), 30s), kHandedOver);

  ::kill(running, SIGTERM);
  EXPECT_EQ(FinishChild(running, 20s), 0);
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(MainWindowPid(errors), -1) << "a program appeared that nobody started";
  EXPECT_EQ(UnreadArguments(param), (std::vector<std::string>{rose.string() + "/1"}))
      << "the designs stay for the next start";

  ASSERT_TRUE(StartRunning());
  EXPECT_TRUE(WaitUntil([&] { return WindowShown("Warning"); }, 15s)) << "no notice";
  const std::string shots = PELLORA_SCREENSHOT_DIR;
  std::filesystem::create_directories(shots);
  Grab(shots + "/hoopdesk_handover_unopened_notice.png", errors);
  EXPECT_NE(ReadText(errors).find("never opened:\n" + rose.string() + "/1."), std::string::npos)
      << "the notice names the design";
  EXPECT_FALSE(std::filesystem::exists(param));
  EXPECT_TRUE(AnswerBox("Warning"));
  ::kill(running, SIGTERM);
  EXPECT_EQ(FinishChild(running, 20s), 0);
  server.reset();
}

}  // namespace
