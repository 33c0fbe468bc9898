// The panel manager against a real PelService that stops (SIGSTOP) at the worst moments, with
// simulated machines on TCP loopback that keep their lines alive: during the reconnection to a
// new server, and while one machine is in error and one rejected. Discovery finds the machines
// through the simulated machines' SLP agent, as the main window's timer does.
#include <signal.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designmaker.h"
#include "hoopdesk/mainwindow/foundmachines.h"
#include "hoopdesk/panels/panelmanager.h"
#include "hoopdesk/pumpuntil.h"
#include "hoopdesk/quiethost.h"
#include "pelsrvapi/servicemessages.h"
#include "platform/messages.h"
#include "serverprocess.h"
#include "shared/getserial.h"
#include "sim/simline.h"
#include "sim/simslpagent.h"
#include "sim/slpagentwire.h"

namespace {

using namespace std::chrono_literals;

// Keep-alives well inside the server's silence limit, also across a stop of a call's deadline;
// the machines sew only when a test ticks them.
const sim::TLineTiming kLive{500ms, std::chrono::hours(1)};

sim::TSimConfig Tcp(sim::Persona persona = sim::Persona::kNormal) {
  sim::TSimConfig config;
  config.wire = sim::Wire::kTcp;
  config.persona = persona;
  return config;
}

// A trace window that runs a test's hook when a machine's frame is asked for: the panel manager
// asks right after it connected the machine.
class HookedTrace : public TQuietTraceSink {
 public:
  bool CreateTraceFrame(int devNo) override {
    if (onFrame) onFrame(devNo);
    return true;
  }
  std::function<void(int)> onFrame;
};

// An SLP agent that announces the machines as SIM-1, SIM-2, ..., and discovery merging what it
// finds into the panel manager, as the main window's timer does.
class AgentDiscovery {
 public:
  AgentDiscovery(TPanelManager& panels, std::initializer_list<const sim::TSimTcpMachine*> machines)
      : agent_(StartAgent(machines)),
        discovery_(panels),  // asks the agent it finds in the environment
        count_(static_cast<int>(machines.size())) {}
  bool Ok() const { return agent_->Ok(); }
  // One round: a request, and every machine's answer merged as it comes.
  bool Round() {
    discovery_.SendServiceRequest();
    int answers = 0;
    return PumpUntil([&] {
      while (discovery_.ReceiveAndMerge()) ++answers;
      return answers == count_;
    });
  }

 private:
  static std::unique_ptr<sim::TSimSlpAgent> StartAgent(
      std::initializer_list<const sim::TSimTcpMachine*> machines) {
    sim::TSlpAgentConfig config;
    int n = 0;
    for (const sim::TSimTcpMachine* machine : machines) {
      const std::string number = std::to_string(++n);
      config.urls.push_back(sim::MachineUrl("127.0.0.1", machine->Port(), "SIM-" + number,
                                            "02:00:00:00:00:0" + number));
    }
    auto agent = std::make_unique<sim::TSimSlpAgent>(config);
    if (agent->Ok()) ::setenv("PELLORA_SLP_ADDRESS", agent->Address().c_str(), 1);
    return agent;
  }

  std::unique_ptr<sim::TSimSlpAgent> agent_;
  TFoundMachines discovery_;
  int count_;
};

class ServerStall : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetMessageTextSource(ServiceMessageText);
    platform::SetMessageBoxHandler([this](platform::MessageBoxKind, const std::string&,
                                          const std::string& text) { boxes_.push_back(text); });
    server_ = world_.Start({});
    ASSERT_GT(server_, 0);
    ASSERT_NE(world_.Attach(), nullptr) << world_.Stderr(1);
    const std::filesystem::path sendFolder = world_.root() / "home" / "SendData";
    SetSerialFolder(sendFolder.string() + "/");
    panels_.SetSendFolder(sendFolder.string() + "/");
    panels_.SetTraceSink(&trace_);
    ASSERT_TRUE(panels_.ConnectService());
  }
  void TearDown() override {
    // A test that failed half way must not leave a stopped server behind.
    for (pid_t pid : stopped_) ::kill(pid, SIGCONT);
    platform::SetMessageBoxHandler({});
    platform::SetMessageTextSource({});
  }
  void Stop(pid_t pid) {
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    stopped_.push_back(pid);
  }
  void Continue(pid_t pid) {
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    std::erase(stopped_, pid);
  }
  std::int32_t ServerMachineCount() {
    std::int32_t count = -1;
    if (IPelSrv* server = panels_.GetService()) server->MachineCount(&count);
    return count;
  }
  TCookie ServerCookie(TDevNo d) {
    std::int32_t cookie = 0;
    if (IPelSrv* server = panels_.GetService()) server->GetCookie(d, &cookie);
    return cookie;
  }
  TSewingState ServerState(TDevNo d) {
    TSewingState state = SEW_NO_PORT;
    if (IPelSrv* server = panels_.GetService())
      server->GetState(panels_.GetMachine(d)->cookie, &state);
    return state;
  }
  bool AllOnline() {
    for (TDevNo d = 0; d < panels_.GetMachineCount(); ++d)
      if (!panels_.IsOnline(d)) return false;
    return !panels_.ServiceLinkDown() && panels_.GetMachineCount() > 0;
  }

  ServerWorld world_;
  pid_t server_ = -1;
  std::vector<pid_t> stopped_;
  HookedTrace trace_;
  TPanelManager panels_;
  std::vector<std::string> boxes_;
};

// The first server is killed and a new one started; it stops right after it connected the first
// machine, so the next Connect meets its deadline. Every machine keeps its place and queue, and
// once the server runs again they are connected in their order at their own positions of its
// list: the connection it made for the Connect given up is taken, none is made twice.
TEST_F(ServerStall, StoppedDuringTheReconnectionEveryMachineAndQueueIsKept) {
  sim::TSimTcpMachine first(Tcp(), kLive), second(Tcp(), kLive), third(Tcp(), kLive);
  sim::TSimTcpMachine* machines[] = {&first, &second, &third};
  for (TDevNo d = 0; d < 3; ++d)
    ASSERT_TRUE(panels_.AddMachine(d, machines[d]->ConnInfo(), "SIM-" + std::to_string(d + 1)));
  // A machine takes designs once its line is up.
  ASSERT_TRUE(PumpUntil([&] { return AllOnline(); }));
  for (TDevNo d = 0; d < 3; ++d) {
    panels_.QueueDesign(d, -1, designmaker::MakeDesign(1, 40 + 30 * d, 300, "q"));
    ASSERT_EQ(panels_.QueuedDesignCount(d), 1) << d;
  }

  ASSERT_EQ(::kill(server_, SIGKILL), 0);
  world_.WaitExit(server_);
  ASSERT_TRUE(PumpUntil([&] { return panels_.ServiceLinkDown(); }));
  pid_t replacement = -1;
  bool stoppedOnTheWay = false;
  trace_.onFrame = [&](int devNo) {
    if (devNo != 0 || stoppedOnTheWay) return;
    stoppedOnTheWay = true;
    Stop(replacement);
  };
  replacement = world_.Start({});
  ASSERT_GT(replacement, 0);
  // Attached, machine 0 connected, then Connect 1 runs into its deadline.
  ASSERT_TRUE(PumpUntil([&] { return stoppedOnTheWay && panels_.ServiceLinkDown(); }, 40s));
  ASSERT_EQ(panels_.GetMachineCount(), 3);
  EXPECT_NE(panels_.GetMachine(0)->cookie, 0);
  EXPECT_EQ(panels_.GetMachine(1)->cookie, 0);
  EXPECT_EQ(panels_.GetMachine(2)->cookie, 0);
  for (TDevNo d = 0; d < 3; ++d) EXPECT_EQ(panels_.QueuedDesignCount(d), 1) << d;

  Continue(replacement);
  ASSERT_TRUE(PumpUntil([&] { return AllOnline(); }, 30s));
  EXPECT_EQ(ServerMachineCount(), 3);
  for (TDevNo d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(panels_.GetMachine(d)->cookie, ServerCookie(d));
    EXPECT_EQ(panels_.QueuedDesignCount(d), 1);
  }
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "PelService is not running: 0x80010108");
  EXPECT_EQ(boxes_[1], "PelService is not running: 0x8001011F");
}

// One machine in error, one rejected; the server stops for a call's deadline and runs on. Both
// machines come back online with their states and alarms, and three discovery rounds later the
// server still holds one connection per machine.
TEST_F(ServerStall, MachinesInErrorAndRejectedComeBackOnlineAndDiscoveryConnectsNoneTwice) {
  sim::TSimTcpMachine alarm(Tcp(sim::Persona::kAlarm), kLive);
  sim::TSimTcpMachine rejecting(Tcp(sim::Persona::kRejecting), kLive);
  AgentDiscovery discovery(panels_, {&alarm, &rejecting});
  ASSERT_TRUE(discovery.Ok());
  const auto discover = [&] { return discovery.Round(); };

  ASSERT_TRUE(discover());
  ASSERT_EQ(panels_.GetMachineCount(), 2);
  ASSERT_TRUE(PumpUntil([&] { return AllOnline() && panels_.GetMachine(1)->alarmMode == 2; }));
  // The first machine sews a design until its alarm stops it.
  panels_.QueueDesign(0, -1, designmaker::MakeDesign(1, 400, 300, "q"));
  ASSERT_EQ(panels_.QueuedDesignCount(0), 1);
  alarm.Call([](sim::TSimMachine& m) { m.OfferTransfer(); });
  ASSERT_TRUE(PumpUntil([&] { return panels_.QueuedDesignCount(0) == 0; }));
  alarm.Call([](sim::TSimMachine& m) {
    m.StartSewing();
    while (m.Tick()) {
    }
  });
  ASSERT_TRUE(PumpUntil([&] { return panels_.GetMachine(0)->alarmMode == 1; }));
  ASSERT_EQ(ServerState(0), SEW_ERROR);
  ASSERT_EQ(ServerState(1), SEW_REJECTED);

  Stop(server_);
  panels_.UpdateSendButtons(0, true);  // meets the stopped server and waits for its deadline
  ASSERT_TRUE(PumpUntil([&] { return panels_.ServiceLinkDown(); }, 10s));
  EXPECT_FALSE(panels_.IsOnline(0));
  EXPECT_FALSE(panels_.IsOnline(1));
  Continue(server_);
  ASSERT_TRUE(PumpUntil([&] { return !panels_.ServiceLinkDown(); }));

  EXPECT_TRUE(panels_.IsOnline(0));
  EXPECT_TRUE(panels_.IsOnline(1));
  EXPECT_EQ(ServerState(0), SEW_ERROR);
  EXPECT_EQ(ServerState(1), SEW_REJECTED);
  EXPECT_EQ(panels_.GetMachine(0)->alarmMode, 1);
  EXPECT_EQ(panels_.GetMachine(1)->alarmMode, 2);
  EXPECT_EQ(panels_.GetMachine(0)->sewImage, kSewImageOnline);
  for (int round = 0; round < 3; ++round) ASSERT_TRUE(discover()) << round;
  EXPECT_EQ(panels_.GetMachineCount(), 2);
  EXPECT_EQ(ServerMachineCount(), 2);
  for (TDevNo d = 0; d < 2; ++d) EXPECT_EQ(panels_.GetMachine(d)->cookie, ServerCookie(d)) << d;
  EXPECT_TRUE(panels_.IsOnline(0));
  EXPECT_TRUE(panels_.IsOnline(1));
  EXPECT_EQ(boxes_.size(), 1u);
}

// The server stops while a machine found by discovery is connected: its Connect runs into its
// deadline and the server makes the connection once it runs again. The machine, and the one
// found after it while the server does not answer, wait in their places and are connected in
// their order, the first taking the connection made late; three discovery rounds later the
// server holds one connection per machine, at the machine's own position.
TEST_F(ServerStall, AMachineWhoseConnectRunsPastItsDeadlineWaitsInItsPlace) {
  sim::TSimTcpMachine first(Tcp(), kLive), second(Tcp(), kLive), third(Tcp(), kLive);
  AgentDiscovery discovery(panels_, {&first, &second, &third});
  ASSERT_TRUE(discovery.Ok());

  ASSERT_TRUE(panels_.AddMachine(0, first.ConnInfo(), "SIM-1"));
  Stop(server_);
  EXPECT_TRUE(panels_.AddMachine(1, second.ConnInfo(), "SIM-2"));  // runs into its deadline
  EXPECT_TRUE(panels_.AddMachine(2, third.ConnInfo(), "SIM-3"));   // the server does not answer
  ASSERT_EQ(panels_.GetMachineCount(), 3);
  EXPECT_EQ(panels_.GetMachine(1)->cookie, 0);
  EXPECT_EQ(panels_.GetMachine(2)->cookie, 0);
  Continue(server_);

  ASSERT_TRUE(PumpUntil([&] { return AllOnline(); }, 30s));
  for (int round = 0; round < 3; ++round) ASSERT_TRUE(discovery.Round()) << round;
  ASSERT_EQ(panels_.GetMachineCount(), 3);
  EXPECT_EQ(ServerMachineCount(), 3);
  for (TDevNo d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_NE(panels_.GetMachine(d)->cookie, 0);
    EXPECT_EQ(panels_.GetMachine(d)->cookie, ServerCookie(d));
    EXPECT_EQ(panels_.GetMachine(d)->address, "SIM-" + std::to_string(d + 1));
    EXPECT_TRUE(panels_.IsOnline(d));
  }
}

}  // namespace
