// The panel manager when the machine server stalls or dies: one notice, every machine offline with
// its queue kept, and the machines connected again, in their order, once the server answers again
// or a new one has been attached in place of a dead one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "designmaker.h"
#include "hoopdesk/addressbytes.h"
#include "panelfixture.h"

namespace {

class ServerLinkTest : public PanelWorld {
 protected:
  // Two serial machines and a networked one, idle, each with a design queued.
  void ThreeMachinesWithQueues() {
    ConnectIdle(2);
    ASSERT_TRUE(panels_.AddMachine(2, NetworkConn(10, 0, 0, 7, 0x5000), "EMB-7"));
    fake_.FireStatus(panels_.GetMachine(2)->cookie, SEW_IDLE);
    for (TDevNo d = 0; d < 3; ++d)
      panels_.QueueDesign(d, -1, designmaker::MakeDesign(1, 40 + 10 * d, 300, "q"));
    fake_.log.clear();
  }
  void ExpectAllOffline() {
    for (TDevNo d = 0; d < panels_.GetMachineCount(); ++d) {
      SCOPED_TRACE(d);
      const TMachineRecord& m = *panels_.GetMachine(d);
      EXPECT_FALSE(m.online);
      EXPECT_FALSE(m.busy);
      EXPECT_FALSE(m.canSend);
      EXPECT_EQ(m.sewImage, kSewImageOffline);
      EXPECT_EQ(m.progress, 0);
      EXPECT_TRUE(m.lineLost) << "the panel says the connection went";
    }
  }
  BoxCatcher boxes_;
};

TEST_F(ServerLinkTest, StalledServerShowsOneNoticeAndComesBackWithTheSameMachines) {
  ThreeMachinesWithQueues();
  panels_.SetBusy(1, true);  // a transfer was running, and runs on in the server
  panels_.SetProgress(1, 40);
  fake_.sending[panels_.GetMachine(1)->cookie] = 1;
  fake_.states[panels_.GetMachine(2)->cookie] = SEW_SEWING;
  const TCookie before[] = {panels_.GetMachine(0)->cookie, panels_.GetMachine(1)->cookie,
                            panels_.GetMachine(2)->cookie};

  fake_.linkState = TLinkState::Stalled;
  for (int tick = 0; tick < 5; ++tick) panels_.WatchServiceLink();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0], "PelService is not running: 0x8001011F");
  EXPECT_TRUE(panels_.ServiceLinkDown());
  EXPECT_EQ(panels_.GetService(), nullptr);
  ExpectAllOffline();
  EXPECT_TRUE(fake_.log.empty()) << fake_.log.front();  // nothing is asked while it is down
  for (TDevNo d = 0; d < 3; ++d) EXPECT_EQ(panels_.QueuedDesignCount(d), 1) << d;
  // The operator's actions do nothing meanwhile, and show nothing.
  panels_.SendDesign(0);
  panels_.PollMachines(3);
  EXPECT_EQ(boxes_.boxes.size(), 1u);

  std::vector<std::string> withdrawn;
  platform::SetNoticeWithdrawHandler([&](const std::string& text) { withdrawn.push_back(text); });
  // The same server kept its connections, its transfers and the sink: nothing is connected
  // again (which would end the transfer), no second advise (no event would come twice); each
  // machine takes the state the server holds.
  fake_.linkState = TLinkState::Up;
  panels_.WatchServiceLink();
  EXPECT_FALSE(panels_.ServiceLinkDown());
  EXPECT_EQ(Logged("Advise"), 0);
  EXPECT_EQ(Logged("DisconnectAll"), 0);
  EXPECT_EQ(Logged("Connect"), 0);
  ASSERT_EQ(panels_.GetMachineCount(), 3);
  for (TDevNo d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(panels_.GetMachine(d)->cookie, before[d]);
    EXPECT_EQ(panels_.QueuedDesignCount(d), 1);
    EXPECT_TRUE(panels_.IsOnline(d));
    EXPECT_FALSE(panels_.GetMachine(d)->lineLost);
  }
  EXPECT_TRUE(panels_.IsMachineBusy(1));
  EXPECT_EQ(panels_.GetMachine(1)->sewImage, kSewImageSending);
  EXPECT_TRUE(panels_.CanSend(0));
  EXPECT_FALSE(panels_.CanSend(2));  // it sews
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  platform::SetNoticeWithdrawHandler({});
  // The notice no longer holds: it is taken back.
  EXPECT_EQ(withdrawn, std::vector<std::string>{"PelService is not running: 0x8001011F"});
}

// A server that stops while nothing calls it is asked now and then, without waiting.
TEST_F(ServerLinkTest, AnIdleLinkIsProbed) {
  Connect();
  for (int tick = 0; tick < 3 * TServerLink::kProbeEvery; ++tick) panels_.WatchServiceLink();
  EXPECT_EQ(fake_.probes, 3);
  fake_.linkState = TLinkState::Stalled;
  for (int tick = 0; tick < 3 * TServerLink::kProbeEvery; ++tick) panels_.WatchServiceLink();
  EXPECT_EQ(fake_.probes, 3) << "a stalled link is not asked again";
}

// A dead server's link is replaced step by step: the window goes on between the steps, and the
// new server learns the sink and the machines; as each machine's line comes up there, its kept
// design can be sent.
TEST_F(ServerLinkTest, DeadServerIsReplacedByANewOneThatGetsTheMachines) {
  TFakeService second;
  second.newConnectionState = SEW_NO_PORT;
  std::deque<HRESULT> steps = {E_PENDING, E_PENDING, S_OK};
  int asks = 0;
  RecordingHost host;
  TPanelManager panels(FakeConnector(fake_), [&](std::unique_ptr<TServiceLink>* out) {
    ++asks;
    const HRESULT hr = steps.front();
    steps.pop_front();
    if (hr == S_OK) *out = std::make_unique<TFakeServiceLink>(second);
    return hr;
  });
  panels.SetHost(&host);
  panels.SetTraceSink(&host);
  ASSERT_TRUE(panels.ConnectService());
  for (std::uint16_t d = 0; d < 2; ++d) {
    TConnInfo info{};
    info.port = d;
    ASSERT_TRUE(panels.AddMachine(d, info, ""));
    fake_.FireStatus(panels.GetMachine(d)->cookie, SEW_IDLE);
    panels.QueueDesign(d, -1, designmaker::MakeDesign(1, 50, 300, "q"));
  }

  fake_.linkState = TLinkState::Lost;
  panels.WatchServiceLink();  // the loss
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0], "PelService is not running: 0x80010108");
  panels.WatchServiceLink();
  panels.WatchServiceLink();
  EXPECT_EQ(asks, 2);
  EXPECT_TRUE(panels.ServiceLinkDown());
  panels.WatchServiceLink();
  EXPECT_EQ(asks, 3);
  EXPECT_FALSE(panels.ServiceLinkDown());
  EXPECT_EQ(panels.GetService(), &second);
  EXPECT_EQ(second.sinks.size(), 1u);
  EXPECT_TRUE(second.Logged("DisconnectAll"));
  ASSERT_EQ(second.connections.size(), 2u);
  EXPECT_EQ(host.rebuilt, 1);
  for (TDevNo d = 0; d < 2; ++d) {
    SCOPED_TRACE(d);
    const TCookie cookie = panels.GetMachine(d)->cookie;
    EXPECT_EQ(cookie, second.connections[d].cookie);
    EXPECT_EQ(panels.QueuedDesignCount(d), 1);
    EXPECT_FALSE(panels.CanSend(d)) << "its line is not up yet";
    second.states[cookie] = SEW_IDLE;
    second.FireStatus(cookie, SEW_IDLE);
    EXPECT_TRUE(panels.IsOnline(d));
    EXPECT_TRUE(panels.CanSend(d));
  }
  EXPECT_EQ(boxes_.boxes.size(), 1u);
}

// Dialogs hold the server interface for their lifetime: a modal one defers the machines'
// return until it has closed.
TEST_F(ServerLinkTest, ReturnWaitsForAModalDialogToClose) {
  ThreeMachinesWithQueues();
  fake_.linkState = TLinkState::Stalled;
  panels_.WatchServiceLink();
  fake_.linkState = TLinkState::Up;
  {
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    panels_.WatchServiceLink();
    EXPECT_TRUE(panels_.ServiceLinkDown());
    EXPECT_EQ(Logged("GetState"), 0);
  }
  panels_.WatchServiceLink();
  EXPECT_FALSE(panels_.ServiceLinkDown());
  EXPECT_GE(Logged("GetState"), 3);
}

// What a call given up left undone waits for a modal dialog too: the dialog may hold a machine's
// index, and a machine the server refuses would leave the list.
TEST_F(ServerLinkTest, WorkLeftUndoneWaitsForAModalDialogToClose) {
  Connect();
  TConnInfo info{};
  ASSERT_TRUE(panels_.AddMachine(0, info, ""));
  fake_.FailAt("Connect 1");
  info.port = 1;
  ASSERT_TRUE(panels_.AddMachine(1, info, ""));
  fake_.linkState = TLinkState::Up;  // the late answer came
  fake_.log.clear();
  {
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    for (int look = 0; look < 3; ++look) panels_.WatchServiceLink();
    EXPECT_EQ(panels_.GetMachine(1)->cookie, 0);
    EXPECT_TRUE(fake_.log.empty()) << fake_.log.front();
  }
  panels_.WatchServiceLink();
  ASSERT_EQ(fake_.connections.size(), 2u);
  EXPECT_EQ(panels_.GetMachine(1)->cookie, fake_.connections[1].cookie);
}

// A panel manager on a first server that dies, replaced by the next servers given, one per
// attach; three machines (two serial, one networked), each with a design of its own queued.
class ReplacedServer {
 public:
  explicit ReplacedServer(std::vector<TFakeService*> next)
      : next_(std::move(next)), panels_(FakeConnector(first_), [this](auto* out) {
          if (next_.empty()) return E_PENDING;
          *out = std::make_unique<TFakeServiceLink>(*next_.front());
          next_.erase(next_.begin());
          return S_OK;
        }) {
    panels_.SetHost(&host_);
    panels_.SetTraceSink(&host_);
  }
  void ThreeMachinesWithQueues() {
    ASSERT_TRUE(panels_.ConnectService());
    for (TDevNo d = 0; d < 3; ++d) {
      ASSERT_TRUE(panels_.AddMachine(d, Info(d), d == 2 ? "EMB-7" : ""));
      panels_.QueueDesign(d, -1, Design(d));
    }
  }
  static TConnInfo Info(TDevNo d) {
    if (d == 2) return NetworkConn(10, 0, 0, 7, 0x5000);
    TConnInfo info{};
    info.port = static_cast<std::uint16_t>(d);
    return info;
  }
  // A design of its own for each machine.
  static TStitchItem Design(TDevNo d) { return designmaker::MakeDesign(1, 40 + 30 * d, 300, "q"); }
  // The first server dies; its loss is noticed.
  void LoseTheFirst() {
    first_.linkState = TLinkState::Lost;
    panels_.WatchServiceLink();
  }
  // Every machine is still in the list, in its place, with its queue.
  void ExpectEveryMachineAndQueue() {
    ASSERT_EQ(panels_.GetMachineCount(), 3);
    for (TDevNo d = 0; d < 3; ++d) {
      SCOPED_TRACE(d);
      const TMachineRecord& m = *panels_.GetMachine(d);
      EXPECT_EQ(m.connInfo.port, Info(d).port);
      ASSERT_EQ(m.queue.GetCount(), 1);
      EXPECT_EQ(m.queue.GetItem(0)->Points.size(), Design(d).Points.size());
    }
  }
  // The machines are connected to `server` in their order, each at its own position of the
  // server's list and nothing twice, with the sink advised once.
  void ExpectConnectedTo(TFakeService& server) {
    EXPECT_FALSE(panels_.ServiceLinkDown());
    EXPECT_EQ(panels_.GetService(), &server);
    EXPECT_EQ(server.sinks.size(), 1u);
    ASSERT_EQ(server.connections.size(), 3u);
    for (TDevNo d = 0; d < 3; ++d) {
      SCOPED_TRACE(d);
      EXPECT_NE(panels_.GetMachine(d)->cookie, 0);
      EXPECT_EQ(panels_.GetMachine(d)->cookie, server.connections[d].cookie);
      EXPECT_EQ(server.connections[d].info.port, Info(d).port);
      server.FireStatus(server.connections[d].cookie, SEW_IDLE);
      EXPECT_TRUE(panels_.IsOnline(d));
    }
  }

  TFakeService first_;
  std::vector<TFakeService*> next_;
  RecordingHost host_;
  TPanelManager panels_;
};

// The link to the new server stalls or goes at any one call of the reconnection (each fails as
// the client library fails it): every machine stays with its queue, and once a server answers
// again they are connected in their order. A call given up may have been done by a stalled
// server all the same: an advise the client never heard of, a list already cleared, a
// connection made.
TEST_F(ServerLinkTest, ALinkThatFailsAnywhereInTheReconnectionKeepsEveryMachineAndItsQueue) {
  struct Case {
    const char* call;  // the first call with this beginning fails
    TLinkState failure;
  };
  const Case cases[] = {
      {"Advise", TLinkState::Stalled},          {"Advise", TLinkState::Lost},
      {"DisconnectAll", TLinkState::Stalled},   {"DisconnectAll", TLinkState::Lost},
      {"MachineCount", TLinkState::Stalled},    {"MachineCount", TLinkState::Lost},
      {"Connect 0", TLinkState::Stalled},       {"Connect 0", TLinkState::Lost},
      {"Connect 1", TLinkState::Stalled},       {"Connect 1", TLinkState::Lost},
      {"Connect 2", TLinkState::Stalled},       {"Connect 2", TLinkState::Lost},
      {"GetMachineState", TLinkState::Stalled}, {"GetMachineState", TLinkState::Lost},
      {"GetState", TLinkState::Stalled},        {"GetState", TLinkState::Lost},
      {"IsSending", TLinkState::Stalled},       {"IsSending", TLinkState::Lost},
  };
  for (const Case& c : cases) {
    const bool stalls = c.failure == TLinkState::Stalled;
    SCOPED_TRACE(std::string(c.call) + (stalls ? " stalls" : " loses the link"));
    TFakeService second;
    TFakeService third;
    ReplacedServer world({&second, &third});
    world.ThreeMachinesWithQueues();
    world.LoseTheFirst();
    bool failed = false;
    second.during = [&](const std::string& call) {
      if (failed || call.rfind(c.call, 0) != 0) return;
      failed = true;
      second.linkState = c.failure;
    };
    world.panels_.WatchServiceLink();  // attached to the second server, which fails on the way
    ASSERT_TRUE(failed);
    world.ExpectEveryMachineAndQueue();
    world.panels_.WatchServiceLink();  // the failure is noticed
    EXPECT_TRUE(world.panels_.ServiceLinkDown());
    world.ExpectEveryMachineAndQueue();

    second.during = {};
    if (stalls) second.linkState = TLinkState::Up;
    world.panels_.WatchServiceLink();  // the second answers again, or a third takes its place
    world.ExpectConnectedTo(stalls ? second : third);
    world.ExpectEveryMachineAndQueue();
    EXPECT_EQ(boxes_.boxes.size(), 2u);
    boxes_.boxes.clear();
  }
}

// A call of the reconnection runs past its deadline, and its late answer comes before the link's
// next look, so the stall is never seen: what it left undone (the advise, the clearing of the
// list, the machines still to connect, the states still to take) is done at the next look all
// the same, and a machine discovery finds meanwhile waits behind the others rather than taking
// their places in the server's list.
TEST_F(ServerLinkTest, AStallThatEndsBeforeTheNextLookLeavesNothingOfTheReconnectionUndone) {
  const char* calls[] = {"Advise",    "DisconnectAll", "MachineCount",    "Connect 0", "Connect 1",
                         "Connect 2", "GetState",      "GetMachineState", "IsSending"};
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    TFakeService second;
    ReplacedServer world({&second});
    world.ThreeMachinesWithQueues();
    world.LoseTheFirst();
    second.FailAt(call);
    world.panels_.WatchServiceLink();  // attached to the second server, which stalls on the way
    ASSERT_EQ(second.linkState, TLinkState::Stalled);
    second.during = {};
    second.linkState = TLinkState::Up;  // the late answer came
    // Discovery finds a fourth machine before the link's next look.
    EXPECT_TRUE(world.panels_.AddMachine(3, NetworkConn(10, 0, 0, 9, 0x5000), "EMB-9"));
    for (int look = 0; look < 20; ++look) world.panels_.WatchServiceLink();

    EXPECT_EQ(second.sinks.size(), 1u);
    EXPECT_EQ(second.orphanSinks, 0);
    ASSERT_EQ(world.panels_.GetMachineCount(), 4);
    ASSERT_EQ(second.connections.size(), 4u);
    for (TDevNo d = 0; d < 4; ++d) {
      SCOPED_TRACE(d);
      const TCookie cookie = world.panels_.GetMachine(d)->cookie;
      EXPECT_NE(cookie, 0);
      EXPECT_EQ(cookie, second.connections[d].cookie);
      EXPECT_EQ(world.panels_.FindMachineByCookie(cookie), d);
      EXPECT_EQ(world.panels_.QueuedDesignCount(d), d < 3 ? 1 : 0);
      second.FireStatus(cookie, SEW_IDLE);
      EXPECT_TRUE(world.panels_.IsOnline(d));
    }
    EXPECT_EQ(second.connections[3].hostName, "EMB-9");
    EXPECT_EQ(boxes_.boxes.size(), 1u) << "the stall was never seen";
    boxes_.boxes.clear();
  }
}

// While a machine waits for its connection, the server's list may hold at its position another
// program's connection: that one is never taken, so no two machines share a connection and no
// design goes to another machine.
TEST_F(ServerLinkTest, AConnectionAtAWaitingMachinesPlaceThatIsNotItsOwnIsNeverTaken) {
  TFakeService second;
  ReplacedServer world({&second});
  world.ThreeMachinesWithQueues();
  world.LoseTheFirst();
  second.FailAt("Connect 1");
  world.panels_.WatchServiceLink();
  ASSERT_EQ(second.connections.size(), 2u);  // machine 1's, made for the call given up
  // Another program's machine at the place of machine 2 (a networked one of another name).
  second.connections.push_back({77, NetworkConn(10, 0, 0, 8, 0x5000), "OTHER", true});
  second.linkState = TLinkState::Up;
  world.panels_.WatchServiceLink();

  ASSERT_EQ(world.panels_.GetMachineCount(), 3);
  EXPECT_EQ(world.panels_.GetMachine(1)->cookie, second.connections[1].cookie);
  const TCookie cookie = world.panels_.GetMachine(2)->cookie;
  EXPECT_NE(cookie, 0);
  EXPECT_NE(cookie, 77);
  const auto conn = std::find_if(second.connections.begin(), second.connections.end(),
                                 [&](const auto& c) { return c.cookie == cookie; });
  ASSERT_NE(conn, second.connections.end());
  EXPECT_EQ(conn->hostName, "EMB-7");
  world.ExpectEveryMachineAndQueue();
}

// A machine whose Connect gets no answer is kept in its place, waiting, and so is each one added
// while the server does not answer; once it answers they are connected in their order, the first
// taking the connection the server made for the call given up. Discovery finding it meanwhile
// connects it no second time.
TEST_F(ServerLinkTest, AMachineWhoseConnectGetsNoAnswerWaitsInItsPlace) {
  Connect();
  TConnInfo serial{};
  ASSERT_TRUE(panels_.AddMachine(0, serial, ""));
  fake_.FailAt("Connect 1");
  const TConnInfo b = NetworkConn(10, 0, 0, 7, 0x5000);
  EXPECT_TRUE(panels_.AddMachine(1, b, "b"));
  serial.port = 2;
  EXPECT_TRUE(panels_.AddMachine(2, serial, ""));  // the server still does not answer
  ASSERT_EQ(panels_.GetMachineCount(), 3);
  EXPECT_EQ(panels_.GetMachine(1)->cookie, 0);
  EXPECT_EQ(panels_.GetMachine(2)->cookie, 0);
  EXPECT_EQ(panels_.GetMachine(1)->palette.GetCount(), TPanelManager::kPaletteSize);
  ASSERT_EQ(fake_.connections.size(), 2u);  // the server made it all the same

  panels_.WatchServiceLink();  // the stall is seen
  fake_.linkState = TLinkState::Up;
  panels_.WatchServiceLink();
  // Three discovery rounds find machine b, as the main window merges what discovery finds.
  for (int round = 0; round < 3; ++round) {
    const int known = panels_.FindMachineByAddress(MachineAddressOf(b));
    ASSERT_EQ(known, 1);
    if (!panels_.IsOnline(known)) panels_.ReconnectMachine(known);
  }
  ASSERT_EQ(panels_.GetMachineCount(), 3);
  ASSERT_EQ(fake_.connections.size(), 3u);
  for (TDevNo d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(panels_.GetMachine(d)->cookie, fake_.connections[d].cookie);
    EXPECT_EQ(fake_.connections[d].info.port, panels_.GetMachine(d)->connInfo.port);
    EXPECT_TRUE(panels_.IsOnline(d));
  }
}

// The machines are released (the port dialog) and a Disconnect gets no answer: the server still
// holds their connections, so it clears its list once it answers, before the machines of the
// list built anew are connected, and their device numbers stay its positions.
TEST_F(ServerLinkTest, ARemovalTheServerDidNotAnswerIsFinishedBeforeTheNextMachineIsConnected) {
  ConnectIdle(3);
  fake_.FailAt("Disconnect 2");
  panels_.RemoveAllMachines();
  EXPECT_EQ(panels_.GetMachineCount(), 0);
  fake_.linkState = TLinkState::Up;  // its answer came while the port dialog ran
  for (std::uint16_t port : {4, 5}) {
    TConnInfo info{};
    info.port = port;
    EXPECT_TRUE(panels_.AddMachine(panels_.GetMachineCount(), info, ""));
  }
  panels_.WatchServiceLink();
  ASSERT_EQ(panels_.GetMachineCount(), 2);
  ASSERT_EQ(fake_.connections.size(), 2u);
  for (TDevNo d = 0; d < 2; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(panels_.GetMachine(d)->cookie, fake_.connections[d].cookie);
    EXPECT_EQ(fake_.connections[d].info.port, 4 + d);
  }
  const auto cleared = std::find(fake_.log.begin(), fake_.log.end(), "DisconnectAll");
  const auto connected = std::find_if(fake_.log.begin(), fake_.log.end(), [](const auto& line) {
    return line.rfind("Connect ", 0) == 0;
  });
  EXPECT_LT(cleared, connected);
}

// A new server that answers but refuses the event sink (five are advised there already) would
// send no event: the machines wait, the operator is told once, and the server is asked again at
// each look until it takes the sink.
TEST_F(ServerLinkTest, ANewServerThatRefusesTheSinkIsShownAndAskedAgain) {
  TFakeService second;
  second.sinks.assign(5, nullptr);  // five sinks of other clients
  ReplacedServer world({&second});
  world.ThreeMachinesWithQueues();
  std::vector<std::string> withdrawn;
  platform::SetNoticeWithdrawHandler([&](const std::string& text) { withdrawn.push_back(text); });
  world.LoseTheFirst();
  for (int look = 0; look < 5; ++look) world.panels_.WatchServiceLink();
  EXPECT_FALSE(world.panels_.ServiceLinkDown());
  EXPECT_EQ(boxes_.boxes, (std::vector<std::string>{"PelService is not running: 0x80010108",
                                                    "Failed to connect: 0x80040201"}));
  EXPECT_EQ(std::count(second.log.begin(), second.log.end(), "Advise"), 5);
  EXPECT_FALSE(second.Logged("DisconnectAll"));
  for (TDevNo d = 0; d < 3; ++d) EXPECT_EQ(world.panels_.GetMachine(d)->cookie, 0) << d;

  second.sinks.pop_back();  // another client went
  world.panels_.WatchServiceLink();
  platform::SetNoticeWithdrawHandler({});
  std::erase(second.sinks, nullptr);
  world.ExpectConnectedTo(second);
  world.ExpectEveryMachineAndQueue();
  EXPECT_EQ(withdrawn, (std::vector<std::string>{"PelService is not running: 0x80010108",
                                                 "Failed to connect: 0x80040201"}));
  EXPECT_EQ(boxes_.boxes.size(), 2u);
}

// The link goes while a new server gets the machines: they all wait, and once the server
// answers again they are connected in their order, taking the connection the server made for
// the Connect it never answered; a machine the server refuses then leaves the list.
TEST_F(ServerLinkTest, ALossDuringTheReconnectionKeepsTheMachinesNotReachedYet) {
  TFakeService second;
  ReplacedServer world({&second});
  world.ThreeMachinesWithQueues();
  world.LoseTheFirst();
  second.during = [&](const std::string& call) {
    if (call.rfind("Connect 0", 0) == 0) second.linkState = TLinkState::Stalled;
  };
  world.panels_.WatchServiceLink();  // attached to the second server, which stalls on the way
  second.during = {};
  world.ExpectEveryMachineAndQueue();
  for (TDevNo d = 0; d < 3; ++d) EXPECT_EQ(world.panels_.GetMachine(d)->cookie, 0) << d;
  EXPECT_EQ(second.connections.size(), 1u);  // Connect 0 was done, its answer never came
  world.panels_.WatchServiceLink();          // the second loss
  EXPECT_EQ(boxes_.boxes.size(), 2u);
  second.linkState = TLinkState::Up;
  second.log.clear();
  second.connectResults = {S_OK, S_FALSE};  // the last machine cannot be reached any more
  world.panels_.WatchServiceLink();
  EXPECT_FALSE(second.Logged("Connect 0 "));
  EXPECT_TRUE(second.Logged("Connect 1 "));
  EXPECT_TRUE(second.Logged("Connect 2 EMB-7"));
  ASSERT_EQ(second.connections.size(), 2u);
  ASSERT_EQ(world.panels_.GetMachineCount(), 2);
  for (TDevNo d = 0; d < 2; ++d) {
    EXPECT_EQ(world.panels_.GetMachine(d)->cookie, second.connections[d].cookie);
    EXPECT_EQ(world.panels_.QueuedDesignCount(d), 1);
  }
  EXPECT_EQ(world.host_.rebuilt, 2);
}

// After a stall each machine takes the online flag and the state the server holds; its queue
// stays. Only a machine the server holds offline is connected again, and
// discovery finding the machines again connects none that the server holds connected.
TEST_F(ServerLinkTest, AfterAStallEveryMachineTakesTheStateTheServerHolds) {
  struct Case {
    std::uint8_t state;
    bool online;
    std::int32_t alarmMode;
  };
  const Case cases[] = {
      {SEW_NO_PORT, false, 0},     {SEW_OFFLINE, false, 0}, {SEW_IDLE, true, 0},
      {SEW_SEW_STARTING, true, 0}, {SEW_SEWING, true, 0},   {SEW_PAUSED, true, 0},
      {SEW_COMPLETED, true, 0},    {SEW_ERROR, true, 1},    {SEW_REJECTED, true, 2}};
  Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    panels_.RemoveAllMachines();
    ASSERT_TRUE(panels_.AddMachine(0, NetworkConn(10, 0, 0, 7, 0x5000), "EMB-7"));
    const TCookie cookie = panels_.GetMachine(0)->cookie;
    fake_.FireStatus(cookie, SEW_IDLE);
    panels_.QueueDesign(0, -1, designmaker::MakeDesign(1, 50, 300, "q"));
    fake_.states[cookie] = static_cast<TSewingState>(c.state);
    if (c.state >= SEW_IDLE && c.state <= SEW_REJECTED)
      fake_.FireStatus(cookie, fake_.states[cookie]);
    fake_.linkState = TLinkState::Stalled;
    panels_.WatchServiceLink();
    ASSERT_FALSE(panels_.IsOnline(0));
    fake_.linkState = TLinkState::Up;
    fake_.log.clear();
    panels_.WatchServiceLink();
    const bool reconnected = !c.online;
    EXPECT_EQ(Logged("Connect"), reconnected ? 1 : 0);
    EXPECT_EQ(panels_.GetMachine(0)->cookie == cookie, !reconnected);
    EXPECT_EQ(panels_.IsOnline(0), c.online);
    EXPECT_EQ(panels_.GetMachine(0)->sewImage, c.online ? kSewImageOnline : kSewImageOffline);
    EXPECT_EQ(panels_.GetMachine(0)->alarmMode, c.alarmMode);
    EXPECT_EQ(panels_.QueuedDesignCount(0), 1);
    // Three discovery rounds: each finds the machine and calls it again only while it shows
    // offline.
    for (int round = 0; round < 3; ++round)
      if (!panels_.IsOnline(0)) panels_.ReconnectMachine(0);
    EXPECT_EQ(Logged("Connect"), reconnected ? 1 : 0);
    EXPECT_EQ(fake_.connections.size(), reconnected ? 2u : 1u);
  }
}

// A state the server holds, taken after a stall, leaves a machine as the event of that state
// does, whatever the state: one above rejected, which the server never sends, too (it shows the
// machine offline). A machine the server holds open is never connected a second time.
TEST_F(ServerLinkTest, AfterAStallAStateIsTakenAsItsEventTakesIt) {
  Connect();
  struct Shown {
    bool online, enabled;
    std::uint32_t sewImage;
    std::int32_t alarmMode;
    int queued;
    TCookie cookie;
  };
  // An idle machine with a design queued, which the server then holds in `state`: heard as an
  // event, or taken after a stall.
  const auto machineIn = [&](std::int32_t state, bool stall) {
    panels_.RemoveAllMachines();
    EXPECT_TRUE(panels_.AddMachine(0, NetworkConn(10, 0, 0, 7, 0x5000), "EMB-7"));
    const TCookie cookie = panels_.GetMachine(0)->cookie;
    fake_.FireStatus(cookie, SEW_IDLE);
    panels_.QueueDesign(0, -1, designmaker::MakeDesign(1, 50, 300, "q"));
    fake_.states[cookie] = static_cast<TSewingState>(state);
    if (stall) {
      fake_.linkState = TLinkState::Stalled;
      panels_.WatchServiceLink();
      fake_.linkState = TLinkState::Up;
      panels_.WatchServiceLink();
    } else {
      // The event carries the state in a byte.
      fake_.FireStatus(cookie, static_cast<TSewingState>(std::clamp(state, 0, 255)));
    }
    const TMachineRecord& m = *panels_.GetMachine(0);
    return Shown{m.online, m.enabled, m.sewImage, m.alarmMode, m.queue.GetCount(), m.cookie};
  };
  for (const std::int32_t state : {2, 3, 4, 5, 6, 7, 8, 9, 200, 258, -1}) {
    SCOPED_TRACE(state);
    const Shown heard = machineIn(state, false);
    const Shown taken = machineIn(state, true);
    EXPECT_EQ(taken.online, heard.online);
    EXPECT_EQ(taken.online, state >= SEW_IDLE && state <= SEW_REJECTED);
    EXPECT_EQ(taken.enabled, heard.enabled);
    EXPECT_EQ(taken.sewImage, heard.sewImage);
    EXPECT_EQ(taken.alarmMode, heard.alarmMode);
    EXPECT_EQ(taken.queued, heard.queued);
    fake_.log.clear();
    for (int round = 0; round < 3; ++round)
      if (!panels_.IsOnline(0)) panels_.ReconnectMachine(0);
    EXPECT_EQ(Logged("Connect"), 0);
    EXPECT_EQ(panels_.GetMachine(0)->cookie, taken.cookie);
  }
}

}  // namespace
