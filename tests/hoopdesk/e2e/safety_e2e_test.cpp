// The real hoopdesk (built with AddressSanitizer in the test build) as a shop runs it: machines
// found on different timer ticks while the Color tab shows them, the port dialog releasing and
// restarting them, hand-overs while a box is open, a machine server that stalls or is killed,
// and a machine that offers transfers while the server answers busy. The program must never
// read freed memory, never freeze, and heal by itself.
#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hoopdesk/e2e/e2ekit.h"
#include "rpc/publication.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e;

constexpr int kHandedOver = 1;

// Where the window (placed at 0, 0 with its default size) shows what the tests click and look at.
struct TScreen {
  static constexpr const char* kColorTab[] = {"793", "32"};
  static constexpr const char* kFirstSendButton[] = {"917", "75"};
  static QPoint SendButton(int k) { return {917, 75 + 92 * k}; }
  static constexpr const char* kTrash[] = {"733", "727"};
  // The first design queued on slot k sits at the right end of its panel.
  static QPoint FirstQueued(int k) { return {858, 95 + 92 * k}; }
  static constexpr const char* kSendTab[] = {"908", "32"};
  static constexpr const char* kLayoutTab[] = {"32", "32"};
  static constexpr const char* kTraceTab[] = {"92", "32"};
  static constexpr const char* kStitchTab[] = {"736", "32"};
  static constexpr const char* kThreadColor[] = {"875", "62"};
  static constexpr const char* kFirstNeedleCheck[] = {"720", "377"};
  static constexpr const char* kSecondNeedleRow[] = {"800", "417"};
  // Slot k's panel picture and the corner of its machine picture on the Send tab.
  static QPoint Panel(int k) { return {805, 95 + 92 * k}; }
  static QPoint MachinePicture(int k) { return {992, 58 + 92 * k}; }
};

bool Is(const QImage& image, QPoint at, QRgb rgb) {
  return image.valid(at) && (image.pixel(at) & 0xFFFFFF) == (rgb & 0xFFFFFF);
}
// Panel pictures: white with the queue while the machine takes designs, a silver box while it
// is offline; machine pictures on pale yellow online, on light grey offline.
bool PanelOnline(const QImage& image, int k) {
  return Is(image, TScreen::Panel(k), 0xFFFFFF) &&
         Is(image, TScreen::MachinePicture(k), qRgb(255, 255, 170));
}
bool PanelsOnline(const QImage& image, int count) {
  for (int k = 0; k < count; ++k)
    if (!PanelOnline(image, k)) return false;
  return true;
}
bool PanelsOffline(const QImage& image, int count) {
  for (int k = 0; k < count; ++k)
    if (!Is(image, TScreen::Panel(k), 0xC0C0C0) ||
        !Is(image, TScreen::MachinePicture(k), qRgb(233, 233, 233)))
      return false;
  return true;
}
// The silver box of slot k has words written in its middle: why its machine takes nothing.
bool NoteOnPanel(const QImage& image, int k) {
  const QPoint middle = TScreen::Panel(k);
  if (!Is(image, middle + QPoint(-80, -36), 0xC0C0C0)) return false;
  int dark = 0;
  for (int y = middle.y() - 16; y <= middle.y() + 16; ++y)
    for (int x = middle.x() - 80; x <= middle.x() + 80; ++x)
      dark += image.valid(x, y) && qGray(image.pixel(x, y)) < 96 ? 1 : 0;
  return dark > 40;
}

// Prints how long something took, for the figures of a run.
void Report(const char* what, std::chrono::steady_clock::duration took) {
  std::printf(
      "%s after %lld ms\n", what,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Machines say they are there every second (the server drops a line silent for 6 s) and sew
// only when a test ticks them.
const sim::TLineTiming kLive{std::chrono::milliseconds(1000), std::chrono::hours(1)};

sim::TSimConfig Tcp(sim::Persona persona = sim::Persona::kNormal, std::uint8_t syncFlag = 0) {
  sim::TSimConfig config;
  config.wire = sim::Wire::kTcp;
  config.persona = persona;
  config.syncFlag = syncFlag;
  if (syncFlag != 0) config.machineType = 0x20;  // only these models sew in a group
  return config;
}

// A design of `stitches` stitches round a circle of `radius` (0.1 mm).
bool WriteCircle(const std::filesystem::path& path, int stitches, int radius) {
  TStitchItem d;
  d.Points.push_back({sfStart, 0, 0});
  for (int s = 0; s <= stitches; ++s) {
    const double a = 6.2831853 * s / 72;
    const int r = radius - (s % 7) * radius / 20;
    d.Points.push_back(
        {sfStitch, static_cast<int>(r * std::cos(a)), static_cast<int>(r * std::sin(a))});
  }
  d.Points.push_back({sfEnd, 0, 0});
  d.SetColorCount();
  return TStitchFormatMarlow::Save(path.string(), d, nullptr);
}

// The machine asks for a design until its header frame comes: the program takes a hand-over's
// file away before it has opened and queued the design in it. True once the header came.
bool BeginsATransfer(sim::TSimTcpMachine& machine) {
  for (int offer = 0; offer < 6; ++offer) {
    machine.Call([](sim::TSimMachine& m) { m.OfferTransfer(); });
    if (machine.WaitFor([](sim::TSimMachine& m) { return !m.Header().fileName.empty(); }, 2s))
      return true;
  }
  return false;
}
// The same, until a whole design was received.
bool ReceivesADesign(sim::TSimTcpMachine& machine) {
  return BeginsATransfer(machine) &&
         machine.WaitFor([](sim::TSimMachine& m) { return m.TransferComplete(); }, 20s);
}
// The machine offers a transfer and, within 3 s, receives no frame: nothing is queued for it.
bool OfferBringsNothing(sim::TSimTcpMachine& machine) {
  const std::int32_t frames =
      machine.Get<std::int32_t>([](sim::TSimMachine& m) { return m.FramesReceived(); });
  machine.Call([](sim::TSimMachine& m) { m.OfferTransfer(); });
  std::this_thread::sleep_for(3s);
  return machine.Get<std::int32_t>([](sim::TSimMachine& m) { return m.FramesReceived(); }) ==
         frames;
}

class SafetyEndToEnd : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    if (IsSkipped()) return;
    shots = PELLORA_SCREENSHOT_DIR;
    std::filesystem::create_directories(shots);
  }

  std::vector<std::string> Url(sim::TSimTcpMachine& machine, int n) {
    return {sim::MachineUrl("127.0.0.1", machine.Port(), "SIM-" + std::to_string(n),
                            "02:00:00:00:00:0" + std::to_string(n))};
  }
  bool Click(const char* const at[2]) {
    return XdoTool({"mousemove", at[0], at[1], "click", "1", "sleep", "0.3"}, errors);
  }
  // A second start that hands `argument` over; its exit code.
  int HandOver(const std::string& argument) {
    return FinishChild(Spawn({HOOPDESK_PATH, argument}, errors), 20s);
  }
  // A hand-over that the running program took.
  ::testing::AssertionResult HandedOver(const std::string& argument) {
    const int code = HandOver(argument);
    if (code != kHandedOver) return ::testing::AssertionFailure() << "exit code " << code;
    if (!WaitUntil([&] { return !std::filesystem::exists(param); }, 10s))
      return ::testing::AssertionFailure() << "the hand-over was not taken";
    return ::testing::AssertionSuccess();
  }
  // The discovery agent announcing the machines as SIM-1, SIM-2, ...
  std::unique_ptr<sim::TSimSlpAgent> Announce(std::vector<sim::TSimTcpMachine*> machines,
                                              std::chrono::milliseconds gap = 0ms) {
    std::vector<std::string> urls;
    for (std::size_t i = 0; i < machines.size(); ++i)
      urls.push_back(Url(*machines[i], static_cast<int>(i + 1)).front());
    return AnnounceMachines(urls, gap);
  }
  // The program started, with the server it started attached and `count` machines online.
  std::unique_ptr<rpc::PelSrvClient> StartWithMachinesOnline(int count) {
    if (!StartRunning()) return nullptr;
    std::unique_ptr<rpc::PelSrvClient> server = world.Attach(15s);
    if (!server || !MachinesOnline(*server, count, 20s)) return nullptr;
    return server;
  }
  static void StartSewing(sim::TSimTcpMachine& machine) {
    machine.Call([](sim::TSimMachine& m) {
      m.StartSewing();
      m.Tick();
    });
  }
  QImage Shot(const std::string& name) { return Grab(shots + "/" + name + ".png", errors); }
  QImage ShotUntil(const std::string& name, const std::function<bool(const QImage&)>& shows,
                   std::chrono::milliseconds limit) {
    return GrabUntil(shots + "/" + name + ".png", errors, shows, limit);
  }
  // The program runs on and no sanitizer has reported anything.
  ::testing::AssertionResult Healthy() {
    if (RunningEnded()) return ::testing::AssertionFailure() << "hoopdesk ended: " << Said();
    const std::string said = Said();
    for (const char* report : {"AddressSanitizer", "runtime error:", "LeakSanitizer"})
      if (said.find(report) != std::string::npos) return ::testing::AssertionFailure() << said;
    return ::testing::AssertionSuccess();
  }
  std::string Said() { return ReadText(errors); }
  ::testing::AssertionResult EndsOnTerm() {
    ::kill(running, SIGTERM);
    const int code = FinishChild(running, 20s);
    if (code == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "exit code " << code << ": " << Said();
  }
  pid_t ServerPid() {
    const auto published = rpc::ReadPublication();
    return published ? published->pid : -1;
  }
  // The device number of the machine that announced itself as `name`, or -1: the device numbers
  // follow the order discovery connected the machines in.
  static std::int32_t DeviceNamed(rpc::PelSrvClient& server, const std::string& name) {
    std::int32_t count = 0;
    if (FAILED(server.MachineCount(&count))) return -1;
    for (std::int32_t d = 0; d < count; ++d) {
      std::int32_t cookie = 0;
      std::string address;
      std::uint8_t state = 0;
      std::int32_t error = 0;
      if (SUCCEEDED(server.GetCookie(d, &cookie)) &&
          SUCCEEDED(server.GetMachineState(cookie, &address, &state, &error)) && address == name)
        return d;
    }
    return -1;
  }
  // The program started with `machine` online, announced as SIM-1, and `design` queued on it;
  // the Send tab shown. The server it started, or null.
  std::unique_ptr<rpc::PelSrvClient> OneMachineWithADesignQueued(
      sim::TSimTcpMachine& machine, const std::filesystem::path& design) {
    agent_ = Announce({&machine});
    if (!agent_->Ok()) return nullptr;
    std::unique_ptr<rpc::PelSrvClient> server = StartWithMachinesOnline(1);
    if (!server || !HandedOver(design.string() + "/1") || !Click(TScreen::kSendTab)) return nullptr;
    return server;
  }
  // The machine in slot 0 lost its line (the test saw to it): its panel says so, and once the
  // machine behaves again, discovery connects it again and the design kept in its queue, of
  // `atLeast` stitches and fewer than `below`, arrives whole, once. `name` prefixes the
  // screenshots.
  void KeptThroughTheLoss(sim::TSimTcpMachine& machine, const std::string& name,
                          std::uint32_t atLeast, std::uint32_t below) {
    const auto lost = std::chrono::steady_clock::now();
    const QImage said = ShotUntil(
        name + "_lost", [](const QImage& i) { return NoteOnPanel(i, 0); }, 40s);
    EXPECT_FALSE(said.isNull()) << "the panel did not say the line was lost";
    Report("the lost line shown", std::chrono::steady_clock::now() - lost);
    // The machine's trace frame says it too.
    EXPECT_TRUE(Click(TScreen::kTraceTab));
    EXPECT_FALSE(Shot(name + "_lost_trace").isNull());
    EXPECT_TRUE(Click(TScreen::kLayoutTab));
    machine.Call([](sim::TSimMachine& m) { m.SetPersona(sim::Persona::kNormal); });
    const auto recovered = std::chrono::steady_clock::now();
    EXPECT_FALSE(ShotUntil(
                     name + "_back", [](const QImage& i) { return PanelsOnline(i, 1); }, 40s)
                     .isNull())
        << "the machine did not come back online";
    Report("machine online again", std::chrono::steady_clock::now() - recovered);
    ASSERT_TRUE(ReceivesADesign(machine)) << "the queued design was lost";
    const std::uint32_t total =
        machine.Get<std::uint32_t>([](sim::TSimMachine& m) { return m.Header().total; });
    EXPECT_GE(total, atLeast);
    EXPECT_LT(total, below);
    // Once only: the queue is empty now, an offer brings no second transfer.
    EXPECT_TRUE(OfferBringsNothing(machine)) << "a design was sent twice";
    EXPECT_FALSE(Shot(name + "_sent").isNull());
    EXPECT_TRUE(Healthy());
  }

  std::string shots;
  std::unique_ptr<sim::TSimSlpAgent> agent_;
};

// Three machines found one after another, each on a later tick, while the Color tab shows the
// palette of one of them and the operator clicks a needle check box after each; then the port
// dialog releases and restarts every machine while the tab still shows a palette.
TEST_F(SafetyEndToEnd, MachinesComeAndGoWhileTheColourTabShowsThem) {
  sim::TSimTcpMachine first(Tcp(), kLive), second(Tcp(), kLive), third(Tcp(), kLive);
  const auto agent = Announce({&first, &second, &third}, 2500ms);
  ASSERT_TRUE(agent->Ok());
  const std::filesystem::path circle = world.root() / "circle.10o";
  ASSERT_TRUE(WriteCircle(circle, 300, 400));

  ASSERT_TRUE(StartRunning());
  std::unique_ptr<rpc::PelSrvClient> server = world.Attach(15s);
  ASSERT_NE(server, nullptr);
  for (int count = 1; count <= 3; ++count) {
    SCOPED_TRACE(count);
    // At least that many: on a loaded machine two may come in one tick after all.
    std::int32_t connected = 0;
    ASSERT_TRUE(WaitUntil(
        [&] { return SUCCEEDED(server->MachineCount(&connected)) && connected >= count; }, 20s))
        << "machines connected: " << connected;
    // A design opened once the first machine is there: the frame shows it against that
    // machine's palette.
    if (count == 1) {
      ASSERT_TRUE(HandedOver(circle.string()));
    }
    std::this_thread::sleep_for(500ms);
    // The first machine stays chosen, its thread colours shown, a needle unticked (a hand-over
    // shows the Send tab: the Color tab is chosen again).
    ASSERT_TRUE(Click(TScreen::kColorTab));
    ASSERT_TRUE(Click(TScreen::kThreadColor));
    ASSERT_TRUE(Click(TScreen::kFirstNeedleCheck));
    ASSERT_TRUE(Click(TScreen::kSecondNeedleRow));
    EXPECT_FALSE(Shot("hoopdesk_safety_colour_" + std::to_string(count)).isNull());
    ASSERT_TRUE(Healthy());
  }

  // "Serial Port ...": a scan releases the machines, the close starts them again.
  ASSERT_TRUE(OpenSettingDialog("p", "Port"));
  ASSERT_TRUE(TypeInto("Port", {"alt+s"}));
  // Escape closes the dialog once the scan is over; a loaded machine may scan for longer.
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(WaitUntil(
      [&] {
        if (WindowShown("Port")) TypeInto("Port", {"Escape"});
        return WaitUntil([&] { return !WindowShown("Port"); }, 3s);
      },
      45s));
  EXPECT_TRUE(MachinesConnected(*server, 3, 30s));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(Click(TScreen::kColorTab));
  ASSERT_TRUE(Click(TScreen::kFirstNeedleCheck));
  ASSERT_TRUE(Click(TScreen::kSecondNeedleRow));
  EXPECT_FALSE(Shot("hoopdesk_safety_colour_after_port_dialog").isNull());
  EXPECT_TRUE(Healthy());
  EXPECT_TRUE(EndsOnTerm());
}

// A design is queued on a synchronised group by a hand-over; a second hand-over names a file
// that cannot be read, and its error box is open when a third arrives: that one waits for the
// box, then queues its design on the group. Each group member receives one file, the same one,
// and the machine outside the group none.
TEST_F(SafetyEndToEnd, AHandOverDuringAnErrorBoxWaitsAndQueuesOnTheGroup) {
  sim::TSimTcpMachine first(Tcp(sim::Persona::kNormal, 1), kLive),
      second(Tcp(sim::Persona::kNormal, 1), kLive), outside(Tcp(), kLive);
  const auto agent = Announce({&first, &second, &outside});
  ASSERT_TRUE(agent->Ok());
  const std::filesystem::path star = world.root() / "star.10o";
  const std::filesystem::path ring = world.root() / "ring.10o";
  ASSERT_TRUE(WriteDesign(star));
  ASSERT_TRUE(WriteCircle(ring, 200, 600));

  const auto server = StartWithMachinesOnline(3);
  ASSERT_NE(server, nullptr);
  std::this_thread::sleep_for(1s);  // the group forms as the machines report themselves

  ASSERT_TRUE(HandedOver(star.string() + "/1"));
  ASSERT_EQ(HandOver((world.root() / "missing.10o").string()), kHandedOver);
  ASSERT_TRUE(WaitUntil([&] { return WindowShown("Hoopdesk"); }, 10s)) << "no error box";
  ASSERT_EQ(HandOver(ring.string() + "/1"), kHandedOver);
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(std::filesystem::exists(param)) << "nothing is opened inside the box";
  ASSERT_TRUE(AnswerBox("Hoopdesk"));
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(param); }, 10s));
  ASSERT_TRUE(Healthy());

  ASSERT_TRUE(Click(TScreen::kSendTab));
  EXPECT_FALSE(Shot("hoopdesk_safety_group_queued").isNull());
  std::vector<std::string> names;
  for (sim::TSimTcpMachine* member : {&first, &second}) {
    EXPECT_TRUE(ReceivesADesign(*member));
    names.push_back(
        member->Get<std::string>([](sim::TSimMachine& m) { return m.Header().fileName; }));
  }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], names[1]) << "one job, one file for the group";
  outside.Call([](sim::TSimMachine& m) { m.OfferTransfer(); });
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(outside.Get<bool>([](sim::TSimMachine& m) { return m.TransferComplete(); }));
  EXPECT_TRUE(Healthy());
  EXPECT_TRUE(EndsOnTerm());
}

// The server stops (SIGSTOP) for 20 s: within a call's deadline the program shows one notice and
// every machine offline, answers the operator meanwhile, and after SIGCONT the machines are
// online again without a restart; the notice goes.
TEST_F(SafetyEndToEnd, AStalledServerLeavesTheWindowWorkingAndComesBack) {
  sim::TSimTcpMachine first(Tcp(), kLive), second(Tcp(), kLive);
  const auto agent = Announce({&first, &second});
  ASSERT_TRUE(agent->Ok());
  std::unique_ptr<rpc::PelSrvClient> server = StartWithMachinesOnline(2);
  ASSERT_NE(server, nullptr);
  server.reset();  // the test's own client would hold the stopped server's answers
  ASSERT_TRUE(Click(TScreen::kSendTab));
  ASSERT_FALSE(
      ShotUntil(
          "hoopdesk_safety_stall_before", [](const QImage& i) { return PanelsOnline(i, 2); }, 10s)
          .isNull());

  const pid_t pid = ServerPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  const auto stopped = std::chrono::steady_clock::now();
  const QImage down = ShotUntil(
      "hoopdesk_safety_stall_down",
      [&](const QImage& i) { return PanelsOffline(i, 2) && WindowShown("Hoopdesk"); }, 16s);
  const auto noticed = std::chrono::steady_clock::now() - stopped;
  EXPECT_FALSE(down.isNull()) << "no notice and offline panels";
  EXPECT_EQ(CountWindows("Hoopdesk", errors), 1) << "one notice";
  Report("stalled server noticed", noticed);

  // The window answers the operator: the Stitch tab shows in place of the panels.
  ASSERT_TRUE(Click(TScreen::kStitchTab));
  EXPECT_FALSE(ShotUntil(
                   "hoopdesk_safety_stall_stitch_tab",
                   [](const QImage& i) { return !Is(i, TScreen::Panel(0), 0xC0C0C0); }, 5s)
                   .isNull());
  ASSERT_TRUE(Click(TScreen::kSendTab));
  EXPECT_EQ(CountWindows("Hoopdesk", errors), 1);

  std::this_thread::sleep_until(stopped + 20s);
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  const auto continued = std::chrono::steady_clock::now();
  const QImage back = ShotUntil(
      "hoopdesk_safety_stall_back", [](const QImage& i) { return PanelsOnline(i, 2); }, 30s);
  EXPECT_FALSE(back.isNull()) << "the machines did not come back online";
  Report("machines online again, SIGCONT", std::chrono::steady_clock::now() - continued);
  EXPECT_TRUE(WaitUntil([&] { return CountWindows("Hoopdesk", errors) == 0; }, 5s))
      << "the notice stays after the server came back";
  EXPECT_EQ(ServerPid(), pid) << "nothing was restarted";
  EXPECT_TRUE(Healthy());
  EXPECT_TRUE(EndsOnTerm());
}

// The server stops for a call's deadline while one machine is in error and one rejected. When it
// runs on, both are online again with their states (their pictures on pale yellow between the
// alarm blinks), and three discovery rounds later the server still holds one connection per
// machine: discovery called neither again.
TEST_F(SafetyEndToEnd, AStallWithAMachineInErrorAndOneRejectedConnectsNoneTwice) {
  sim::TSimTcpMachine alarm(Tcp(sim::Persona::kAlarm), kLive),
      rejecting(Tcp(sim::Persona::kRejecting), kLive);
  const auto agent = Announce({&alarm, &rejecting});
  ASSERT_TRUE(agent->Ok());
  const std::filesystem::path star = world.root() / "star.10o";
  ASSERT_TRUE(WriteDesign(star));
  ASSERT_TRUE(StartRunning());
  std::unique_ptr<rpc::PelSrvClient> server = world.Attach(15s);
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(MachinesConnected(*server, 2, 20s));
  const auto state = [&](std::int32_t devNo) {
    std::int32_t cookie = 0;
    TSewingState now = SEW_NO_PORT;
    if (SUCCEEDED(server->GetCookie(devNo, &cookie))) server->GetState(cookie, &now);
    return now;
  };
  // Each is found by the name it announced.
  const std::int32_t inError = DeviceNamed(*server, "SIM-1");
  const std::int32_t rejected = DeviceNamed(*server, "SIM-2");
  ASSERT_GE(inError, 0);
  ASSERT_GE(rejected, 0);
  // The first machine sews a design until its alarm stops it.
  ASSERT_TRUE(HandedOver(star.string() + "/" + std::to_string(inError + 1)));
  ASSERT_TRUE(ReceivesADesign(alarm));
  alarm.Call([](sim::TSimMachine& m) {
    m.StartSewing();
    while (m.Tick()) {
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return state(inError) == SEW_ERROR; }, 10s)) << state(inError);
  // The second asks to be identified again and rejects what the server asks next; its rejection
  // alarm has a dozen seconds before it clears itself.
  rejecting.Call([](sim::TSimMachine& m) { m.Enquire(); });
  ASSERT_TRUE(WaitUntil([&] { return state(rejected) == SEW_REJECTED; }, 10s)) << state(rejected);
  server.reset();  // the test's own client would hold the stopped server's answers
  ASSERT_TRUE(Click(TScreen::kSendTab));

  const pid_t pid = ServerPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  const QImage down = ShotUntil(
      "hoopdesk_safety_error_stall_down",
      [&](const QImage& i) { return PanelsOffline(i, 2) && WindowShown("Hoopdesk"); }, 16s);
  ::kill(pid, SIGCONT);
  ASSERT_FALSE(down.isNull()) << "no notice and offline panels";
  const auto continued = std::chrono::steady_clock::now();
  const QImage back = ShotUntil(
      "hoopdesk_safety_error_stall_back",
      [](const QImage& i) {
        return Is(i, TScreen::MachinePicture(0), qRgb(255, 255, 170)) &&
               Is(i, TScreen::MachinePicture(1), qRgb(255, 255, 170));
      },
      20s);
  EXPECT_FALSE(back.isNull()) << "the machines did not come back online";
  Report("machines in error and rejected online again, SIGCONT",
         std::chrono::steady_clock::now() - continued);

  const int asked = agent->Requests();
  EXPECT_TRUE(WaitUntil([&] { return agent->Requests() >= asked + 3; }, 30s))
      << agent->Requests() - asked << " discovery rounds";
  std::this_thread::sleep_for(1s);  // the last round's answers are read on the next ticks
  server = world.Attach(15s);
  ASSERT_NE(server, nullptr);
  std::int32_t connections = 0;
  EXPECT_TRUE(SUCCEEDED(server->MachineCount(&connections)));
  EXPECT_EQ(connections, 2);
  EXPECT_EQ(state(inError), SEW_ERROR);
  EXPECT_FALSE(Shot("hoopdesk_safety_error_stall_after_discovery").isNull());
  EXPECT_TRUE(Healthy());
  server.reset();
  EXPECT_TRUE(EndsOnTerm());
}

// The server is killed while one machine is idle, one receives a design and one sews: within a
// second one notice and every panel offline; a new server is started and attached, and the
// machines are online again, the one that received the design only a while later (it refuses
// connections meanwhile). As soon as it is back, its panel's send button sends the design still
// queued; a hand-over after it is queued.
TEST_F(SafetyEndToEnd, AKilledServerIsReplacedAndNothingQueuedIsLost) {
  sim::TSimTcpMachine idle(Tcp(), kLive), sending(Tcp(sim::Persona::kStopsPulling), kLive),
      sewing(Tcp(), kLive);
  const auto agent = Announce({&idle, &sending, &sewing});
  ASSERT_TRUE(agent->Ok());
  const std::filesystem::path big = world.root() / "big.10o";
  const std::filesystem::path star = world.root() / "star.10o";
  ASSERT_TRUE(WriteCircle(big, 2000, 500));
  ASSERT_TRUE(WriteDesign(star));

  std::unique_ptr<rpc::PelSrvClient> server = StartWithMachinesOnline(3);
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(HandedOver(big.string() + "/2"));
  ASSERT_TRUE(HandedOver(star.string() + "/3"));
  ASSERT_TRUE(ReceivesADesign(sewing));
  StartSewing(sewing);
  ASSERT_TRUE(BeginsATransfer(sending));
  std::this_thread::sleep_for(1s);
  server.reset();
  ASSERT_TRUE(Click(TScreen::kSendTab));
  EXPECT_FALSE(Shot("hoopdesk_safety_kill_before").isNull());

  // The registration is taken away first, so the program can start no new server before the
  // test has seen the loss: it would heal within moments.
  const pid_t pid = ServerPid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(rpc::UnregisterServer());
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  const auto killed = std::chrono::steady_clock::now();
  const QImage down = ShotUntil(
      "hoopdesk_safety_kill_down",
      [&](const QImage& i) { return PanelsOffline(i, 3) && WindowShown("Hoopdesk"); }, 5s);
  const auto noticed = std::chrono::steady_clock::now() - killed;
  EXPECT_FALSE(down.isNull()) << "no notice and offline panels";
  // The figure goes to the report; the bound only catches a loss noticed by the probe (every
  // 2 s, then a 5 s deadline) instead of by the closed socket.
  EXPECT_LT(noticed, 5s);
  Report("killed server noticed (screenshots included)", noticed);

  sending.Call([](sim::TSimMachine& m) { m.SetPersona(sim::Persona::kNormal); });
  sending.SetReachable(false);
  ASSERT_TRUE(rpc::RegisterServer(PELSERVICE_PATH));
  const auto registered = std::chrono::steady_clock::now();
  const QImage two = ShotUntil(
      "hoopdesk_safety_kill_back_two",
      [](const QImage& i) { return PanelOnline(i, 0) && PanelOnline(i, 2) && !PanelOnline(i, 1); },
      30s);
  EXPECT_FALSE(two.isNull()) << "the machines still reachable did not come back online";
  Report("machines online again, the server startable",
         std::chrono::steady_clock::now() - registered);
  EXPECT_NE(ServerPid(), pid) << "a new server";
  std::this_thread::sleep_for(2s);  // the new server's set-up is long over
  sending.SetReachable(true);
  const auto reachable = std::chrono::steady_clock::now();
  const QImage back = ShotUntil(
      "hoopdesk_safety_kill_back", [](const QImage& i) { return PanelsOnline(i, 3); }, 30s);
  EXPECT_FALSE(back.isNull()) << "the machines did not come back online";
  Report("the last machine online again", std::chrono::steady_clock::now() - reachable);
  server = world.Attach(15s);
  ASSERT_NE(server, nullptr);
  EXPECT_TRUE(MachinesOnline(*server, 3, 10s));

  // The design whose transfer the dead server took with it is still queued, and the operator
  // sends it with its panel's send button as soon as the machine is back.
  const std::int32_t slot = DeviceNamed(*server, "SIM-2");
  ASSERT_EQ(slot, 1);
  const QPoint button = TScreen::SendButton(slot);
  const std::int32_t framesBefore =
      sending.Get<std::int32_t>([](sim::TSimMachine& m) { return m.FramesReceived(); });
  const auto clicked = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitUntil(
      [&] {
        XdoTool({"mousemove", std::to_string(button.x()), std::to_string(button.y()), "click", "1"},
                errors);
        return sending.WaitFor(
            [&](sim::TSimMachine& m) { return m.FramesReceived() > framesBefore; }, 1s);
      },
      10s))
      << "the send button sent nothing";
  Report("the send button sent the kept design", std::chrono::steady_clock::now() - clicked);
  EXPECT_TRUE(sending.WaitFor([](sim::TSimMachine& m) { return m.TransferComplete(); }, 20s));
  EXPECT_GT(sending.Get<std::uint32_t>([](sim::TSimMachine& m) { return m.Header().total; }),
            1000u);
  // A hand-over after the loss is queued and sent.
  ASSERT_TRUE(HandedOver(star.string() + "/1"));
  EXPECT_TRUE(ReceivesADesign(idle));
  EXPECT_TRUE(Healthy());
  server.reset();
  EXPECT_TRUE(EndsOnTerm());
}

// A machine with a design queued loses its line in one of the ways a shop's machines do (the
// cut in each case below): the server drops the line, no design leaves the queue, and the panel
// and the trace frame say "Connection has been disconnected". Once the machine behaves again it is
// connected again, and the design still queued arrives whole, once.
struct TLineLoss {
  const char* name;
  sim::Persona persona;
  std::int32_t atBlock;
  bool bigDesign;  // a design of many blocks, else the star
  bool (*cut)(sim::TSimTcpMachine& machine);
  std::uint32_t atLeast, below;  // the stitch total the machine receives at last
};

class LineLoss : public SafetyEndToEnd, public testing::WithParamInterface<TLineLoss> {};

TEST_P(LineLoss, TheQueueIsKeptAndSentOnceTheMachineIsBack) {
  const TLineLoss& loss = GetParam();
  sim::TSimConfig config = Tcp(loss.persona);
  config.atBlock = loss.atBlock;
  sim::TSimTcpMachine machine(config, kLive);
  const std::filesystem::path design = world.root() / "design.10o";
  ASSERT_TRUE(loss.bigDesign ? WriteCircle(design, 2000, 500) : WriteDesign(design));
  std::unique_ptr<rpc::PelSrvClient> server = OneMachineWithADesignQueued(machine, design);
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(loss.cut(machine));
  KeptThroughTheLoss(machine, std::string("hoopdesk_safety_") + loss.name, loss.atLeast,
                     loss.below);
  server.reset();
  EXPECT_TRUE(EndsOnTerm());
}

INSTANTIATE_TEST_SUITE_P(
    Machines, LineLoss,
    testing::Values(
        // Asked to identify itself again, the machine answers; its answer to the file-name
        // request that follows is cut short, and it says nothing more.
        TLineLoss{"CutRecord", sim::Persona::kNormal, 1, false,
                  [](sim::TSimTcpMachine& machine) {
                    machine.Call([](sim::TSimMachine& m) {
                      m.SetPersona(sim::Persona::kTruncated);
                      m.Enquire();
                    });
                    return true;
                  },
                  60, 200},
        // The machine closes its line as block 3 arrives (after the header and blocks 0 to 2).
        TLineLoss{"LineClosedAtBlock3", sim::Persona::kStopsPulling, 3, true,
                  [](sim::TSimTcpMachine& machine) {
                    if (!BeginsATransfer(machine) ||
                        !machine.WaitFor(
                            [](sim::TSimMachine& m) { return m.FramesReceived() >= 5; }, 20s))
                      return false;
                    machine.Hangup();
                    return true;
                  },
                  1000, 100000},
        // Random bytes mixed into its replies, after the end of a transfer that never began,
        // then silence.
        TLineLoss{"RandomBytes", sim::Persona::kNormal, 1, false,
                  [](sim::TSimTcpMachine& machine) {
                    machine.Call([](sim::TSimMachine& m) {
                      std::mt19937 random(20240611);  // the same bytes every run
                      const std::uint8_t strayEnd[] = {0x83, 0, 0, 0};
                      m.SendRaw(strayEnd);
                      for (int reply = 0; reply < 8; ++reply) {
                        std::vector<std::uint8_t> noise(1 + random() % 6);
                        for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
                        m.SendRaw(noise);
                        m.SendProgressReply(0x12, 0, 0);
                      }
                      m.SetPersona(sim::Persona::kSilent);
                    });
                    return true;
                  },
                  60, 200}),
    [](const testing::TestParamInfo<TLineLoss>& info) { return std::string(info.param.name); });

// A sewing machine offers a transfer every half second for 20 s while the server answers busy:
// one "Try later again" box, answered, and no other; then Alt+F, X ("E&xit" from the keyboard)
// ends the program while the offers go on.
TEST_F(SafetyEndToEnd, OffersWhileTheServerAnswersBusyRaiseOneBoxAndExitEnds) {
  sim::TSimConfig slow = Tcp();
  slow.sewStep = 1;  // the design lasts many ticks
  sim::TSimTcpMachine machine(slow, kLive);
  const auto agent = Announce({&machine});
  ASSERT_TRUE(agent->Ok());
  const std::filesystem::path star = world.root() / "star.10o";
  ASSERT_TRUE(WriteDesign(star));
  std::unique_ptr<rpc::PelSrvClient> server = StartWithMachinesOnline(1);
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(HandedOver(star.string() + "/1"));
  ASSERT_TRUE(ReceivesADesign(machine));
  // The machine sews on, a few stitches a tick, until the server knows it sews (or starts to):
  // before that the first offer would simply be served.
  StartSewing(machine);
  // A stitch every half second: a loaded server that polls late still finds the design sewing.
  TSewingState state = SEW_OFFLINE;
  auto lastTick = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::int32_t cookie = 0;
        if (SUCCEEDED(server->GetCookie(0, &cookie)) &&
            SUCCEEDED(server->GetState(cookie, &state)) &&
            (state == SEW_SEW_STARTING || state == SEW_SEWING))
          return true;
        if (std::chrono::steady_clock::now() - lastTick >= 500ms) {
          // A machine whose sewing ended before the server looked starts the design again.
          machine.Call([](sim::TSimMachine& m) {
            if (!m.Tick()) {
              m.StartSewing();
              m.Tick();
            }
          });
          lastTick = std::chrono::steady_clock::now();
        }
        return false;
      },
      20s))
      << "state " << state;
  ASSERT_TRUE(HandedOver(star.string() + "/1"));  // the next design waits its turn

  int boxes = 0;
  int most = 0;
  const auto offering = std::chrono::steady_clock::now();
  auto nextOffer = offering;
  while (std::chrono::steady_clock::now() - offering < 20s) {
    std::this_thread::sleep_until(nextOffer);
    machine.Call([](sim::TSimMachine& m) { m.OfferTransfer(); });
    nextOffer += 500ms;
    std::this_thread::sleep_for(300ms);
    const int shown = CountWindows("Hoopdesk", errors);
    most = std::max(most, shown);
    if (shown > 0) {
      ++boxes;
      EXPECT_FALSE(Shot("hoopdesk_safety_busy_box").isNull());
      ASSERT_TRUE(AnswerBox("Hoopdesk"));
      nextOffer = std::max(nextOffer, std::chrono::steady_clock::now());
    }
  }
  EXPECT_EQ(most, 1) << "one box at a time";
  EXPECT_EQ(boxes, 1) << "one box for the machine while it sews";
  EXPECT_FALSE(Shot("hoopdesk_safety_busy_offers").isNull());

  // Alt+F, X from the keyboard while the offers go on.
  bool ended = false;
  std::chrono::steady_clock::duration took{};
  for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
    machine.Call([](sim::TSimMachine& m) { m.OfferTransfer(); });
    EXPECT_FALSE(WindowShown("Hoopdesk")) << "a box after the offers";
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(TypeInto("Pellora", {"alt+f", "x"}));
    ended = WaitUntil([&] { return RunningEnded(); }, 5s);
    took = std::chrono::steady_clock::now() - asked;
    if (!ended) XdoTool({"key", "Escape"}, errors);
  }
  EXPECT_TRUE(ended) << "Alt+F, X did not end the program";
  Report("Alt+F, X ended the program", took);
  const std::string said = Said();
  EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
  EXPECT_EQ(FinishChild(running, 10s), 0);
  server.reset();
}

// A machine holds the first block of a design for a few seconds while the operator drags that
// design, the one being sent, onto the trash: it stays queued, its transfer ends normally, and
// the machine then receives the design queued after it. Each design arrives once.
TEST_F(SafetyEndToEnd, TheDesignBeingSentCannotBeTrashedAndTheNextOneFollows) {
  sim::TSimConfig holding = Tcp(sim::Persona::kStopsPulling);
  holding.atBlock = 0;
  sim::TSimTcpMachine machine(holding, kLive);
  const auto agent = Announce({&machine});
  ASSERT_TRUE(agent->Ok());
  const std::filesystem::path big = world.root() / "big.10o";
  const std::filesystem::path star = world.root() / "star.10o";
  ASSERT_TRUE(WriteCircle(big, 2000, 500));
  ASSERT_TRUE(WriteDesign(star));
  std::unique_ptr<rpc::PelSrvClient> server = StartWithMachinesOnline(1);
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(HandedOver(big.string() + "/1"));
  ASSERT_TRUE(HandedOver(star.string() + "/1"));
  ASSERT_TRUE(Click(TScreen::kSendTab));
  EXPECT_FALSE(Shot("hoopdesk_safety_trash_queued").isNull());

  // Send: the machine takes the header and the first block, then holds.
  ASSERT_TRUE(Click(TScreen::kFirstSendButton));
  ASSERT_TRUE(machine.WaitFor([](sim::TSimMachine& m) { return m.FramesReceived() >= 2; }, 10s))
      << "the transfer did not start";
  const std::string header =
      machine.Get<std::string>([](sim::TSimMachine& m) { return m.Header().fileName; });

  // The design being sent is dragged onto the trash and let go there while the machine holds.
  const QPoint from = TScreen::FirstQueued(0);
  ASSERT_TRUE(XdoTool(
      {"mousemove", std::to_string(from.x()), std::to_string(from.y()), "mousedown", "1", "sleep",
       "0.3", "mousemove", std::to_string(from.x() - 20), std::to_string(from.y() + 20), "sleep",
       "0.3", "mousemove", TScreen::kTrash[0], TScreen::kTrash[1], "sleep", "0.5"},
      errors));
  EXPECT_FALSE(Shot("hoopdesk_safety_trash_held").isNull());
  ASSERT_TRUE(XdoTool({"mouseup", "1", "sleep", "0.5"}, errors));
  EXPECT_FALSE(Shot("hoopdesk_safety_trash_dropped").isNull());
  EXPECT_FALSE(machine.Get<bool>([](sim::TSimMachine& m) { return m.TransferComplete(); }))
      << "the machine was to hold the transfer through the drag";

  // The machine goes on: the first design arrives whole.
  machine.Call([](sim::TSimMachine& m) {
    m.SetPersona(sim::Persona::kNormal);
    m.SendReply(0x84);
  });
  ASSERT_TRUE(machine.WaitFor([](sim::TSimMachine& m) { return m.TransferComplete(); }, 20s))
      << "the first design did not arrive";
  const std::uint32_t first =
      machine.Get<std::uint32_t>([](sim::TSimMachine& m) { return m.Header().total; });
  EXPECT_GT(first, 1000u) << "the big design first";

  // Then the design queued after it, under a send file of its own.
  const auto anotherHeader = [&header](sim::TSimMachine& m) {
    return m.Header().fileName != header;
  };
  bool began = false;
  for (int offer = 0; offer < 6 && !began; ++offer) {
    machine.Call([](sim::TSimMachine& m) { m.OfferTransfer(); });
    began = machine.WaitFor(anotherHeader, 2s);
  }
  ASSERT_TRUE(began) << "the second design was lost";
  ASSERT_TRUE(machine.WaitFor([](sim::TSimMachine& m) { return m.TransferComplete(); }, 20s));
  const std::uint32_t second =
      machine.Get<std::uint32_t>([](sim::TSimMachine& m) { return m.Header().total; });
  EXPECT_LT(second, 200u) << "the star second";

  // And nothing more: the queue is empty, an offer brings no third transfer.
  EXPECT_TRUE(OfferBringsNothing(machine)) << "a design was sent twice";
  EXPECT_FALSE(Shot("hoopdesk_safety_trash_sent").isNull());
  EXPECT_TRUE(Healthy());
  server.reset();
  EXPECT_TRUE(EndsOnTerm());
}

}  // namespace
