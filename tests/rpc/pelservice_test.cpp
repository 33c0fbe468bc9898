// The server program as its clients meet it: started by hand or by its registration, alone
// per user, ending when it should, and surviving clients that die.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "nullsink.h"
#include "pelsrv/server/service.h"
#include "rpc/publication.h"
#include "rpc/registration.h"
#include "serverprocess.h"

namespace {

using namespace std::chrono_literals;

// A second start by hand still exits with code 0 but prints the refusal; Stderr(n) is the output
// of the n-th process this world started, so Stderr(2) belongs to the second one.
TEST(PelService, StartedByHandRunsUntilExitAndRefusesASecondStart) {
  ServerWorld world;
  const pid_t first = world.Start({});
  auto client = world.Attach();
  ASSERT_NE(client, nullptr) << world.Stderr(1);
  int32_t count = -1;
  EXPECT_EQ(client->MachineCount(&count), S_OK);
  EXPECT_EQ(count, 0);

  const pid_t second = world.Start({});
  EXPECT_EQ(world.WaitExit(second), 0);
  EXPECT_NE(world.Stderr(2).find("Failed to start PelService.\nPelService is already running."),
            std::string::npos)
      << world.Stderr(2);

  // The first is undisturbed, also after its only client has gone: it holds its own reference.
  client.reset();
  // The pause lets the server handle the released reference before a new client attaches, so an
  // early exit on its part would be seen here.
  std::this_thread::sleep_for(200ms);
  client = world.Attach();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->MachineCount(&count), S_OK);

  EXPECT_EQ(client->Exit(), S_OK);
  EXPECT_EQ(world.WaitExit(first), 0) << world.Stderr(1);
  // A server that exits on request also removes its publication.
  EXPECT_FALSE(rpc::ReadPublication().has_value());
}

TEST(PelService, StartedByProgIdEndsWithItsLastClient) {
  ServerWorld world;
  // /RegServer only registers and exits; the command line it records carries /Automation, so a
  // server that clients start runs in that mode.
  ASSERT_EQ(world.WaitExit(world.Start({"/RegServer"})), 0);
  auto line = rpc::RegisteredCommandLine();
  ASSERT_TRUE(line.has_value());
  EXPECT_NE(line->find(" /Automation"), std::string::npos);

  std::unique_ptr<rpc::PelSrvClient> a, b;
  ASSERT_EQ(rpc::PelSrvClient::Create(&a, 15s), S_OK);
  auto ref = rpc::ReadPublication();
  ASSERT_TRUE(ref.has_value());
  // Create finds the published server and attaches instead of starting another, so the published
  // pid stays the same.
  ASSERT_EQ(rpc::PelSrvClient::Create(&b, 15s), S_OK);  // attaches to the same server
  EXPECT_EQ(rpc::ReadPublication()->pid, ref->pid);

  a.reset();
  std::this_thread::sleep_for(200ms);
  int32_t count = -1;
  EXPECT_EQ(b->MachineCount(&count), S_OK);  // still there for the other client
  b.reset();
  // The server started for clients leaves once both references are gone, and its publication goes
  // with it.
  EXPECT_TRUE(ProcessEnds(ref->pid));
  EXPECT_FALSE(rpc::ReadPublication().has_value());
}

// The switch is matched without regard to case: the lower-case form behaves like /Automation, so
// this server ends when its only client leaves.
TEST(PelService, AutomationSwitchInAnyCaseMakesNoObjectOfItsOwn) {
  ServerWorld world;
  const pid_t pid = world.Start({"/automation"});
  auto client = world.Attach();
  ASSERT_NE(client, nullptr) << world.Stderr(1);
  client.reset();  // the last client: the server ends
  EXPECT_EQ(world.WaitExit(pid), 0);
}

// A short grace period for servers started for clients, for the length of one case.
class ShortGrace {
 public:
  // 300 ms is far below the 30 s default, so grace-period cases finish quickly; copying is deleted
  // so the variable is unset only once.
  ShortGrace() { ::setenv("PELLORA_AUTOMATION_GRACE_MS", "300", 1); }
  ~ShortGrace() { ::unsetenv("PELLORA_AUTOMATION_GRACE_MS"); }
  ShortGrace(const ShortGrace&) = delete;
  ShortGrace& operator=(const ShortGrace&) = delete;
};

TEST(PelService, GracePeriodFromTheEnvironmentOnlyWhenItIsAPlainNumber) {
  struct Case {
    const char* value;  // null: unset
    long long ms;
  };
  // Only a plain decimal from 0 to 3600000 is taken. "-5" and "12ms" are not plain numbers,
  // "3600001" is one past the limit, and the long value overflows, so each falls back to the 30000
  // ms default, like unset and empty.
  const Case cases[] = {{nullptr, 30000},
                        {"", 30000},
                        {"250", 250},
                        {"0", 0},
                        {"-5", 30000},
                        {"12ms", 30000},
                        {"3600000", 3600000},
                        {"3600001", 30000},
                        {"99999999999999999999999", 30000}};
  for (const Case& c : cases) {
    if (c.value)
      ::setenv("PELLORA_AUTOMATION_GRACE_MS", c.value, 1);
    else
      ::unsetenv("PELLORA_AUTOMATION_GRACE_MS");
    // The result is compared in milliseconds, and a failure names the value that caused it.
    EXPECT_EQ(AutomationGraceFromEnvironment(30s).count(), c.ms) << (c.value ? c.value : "unset");
  }
  ::unsetenv("PELLORA_AUTOMATION_GRACE_MS");
}

// With the 300 ms grace set, a server started with /Automation that no client ever attaches to
// exits with code 0 by itself and takes down its publication.
TEST(PelService, StartedForAClientThatNeverAttachesEndsAfterTheGracePeriod) {
  ServerWorld world;
  ShortGrace grace;
  const pid_t pid = world.Start({"/Automation"});
  EXPECT_EQ(world.WaitExit(pid), 0) << world.Stderr(1);
  EXPECT_FALSE(rpc::ReadPublication().has_value());
  // Nothing is left to block a server started by hand.
  const pid_t byHand = world.Start({});
  auto client = world.Attach();
  ASSERT_NE(client, nullptr) << world.Stderr(2);
  EXPECT_EQ(rpc::ReadPublication()->pid, byHand);
  EXPECT_EQ(client->Exit(), S_OK);
  EXPECT_EQ(world.WaitExit(byHand), 0);
}

TEST(PelService, TheGracePeriodEndsNeitherAnAttachedServerNorOneStartedByHand) {
  ServerWorld world;
  ShortGrace grace;
  const pid_t forClients = world.Start({"/Automation"});
  auto client = world.Attach();
  ASSERT_NE(client, nullptr) << world.Stderr(1);
  // 800 ms is well past the 300 ms grace, yet an attached client still gets an answer.
  std::this_thread::sleep_for(800ms);
  int32_t count = -1;
  EXPECT_EQ(client->MachineCount(&count), S_OK);
  client.reset();
  EXPECT_EQ(world.WaitExit(forClients), 0);

  const pid_t byHand = world.Start({});
  // The client that Attach returns is destroyed at the end of this statement, so the server
  // started by hand has been left by its only client and must still outlive the grace period.
  ASSERT_NE(world.Attach(), nullptr) << world.Stderr(2);  // attaches and goes at once
  std::this_thread::sleep_for(800ms);
  client = world.Attach(2s);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(rpc::ReadPublication()->pid, byHand);
  EXPECT_EQ(client->Exit(), S_OK);
  EXPECT_EQ(world.WaitExit(byHand), 0);
}

TEST(PelService, UnregisteredClassCannotBeStarted) {
  ServerWorld world;
  // The dash form, in lower case, registers too, and /UNREGSERVER in upper case removes the
  // registration.
  ASSERT_EQ(world.WaitExit(world.Start({"-regserver"})), 0);
  ASSERT_EQ(world.WaitExit(world.Start({"/UNREGSERVER"})), 0);
  EXPECT_FALSE(rpc::RegisteredCommandLine().has_value());
  std::unique_ptr<rpc::PelSrvClient> client;
  // With nothing registered, Create fails with REGDB_E_CLASSNOTREG rather than waiting out its 2
  // s.
  EXPECT_EQ(rpc::PelSrvClient::Create(&client, 2s), REGDB_E_CLASSNOTREG);
}

// Reads the whole file as raw bytes, so line endings are compared exactly as written.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The registration writes through the desktop program's store: every other line of the file
// stays where it was (a comment, a line that does not parse, a value nobody knows, the desktop's
// settings), and the exit code says whether the registration was written.
TEST(PelService, RegistrationKeepsEveryOtherLineAndSaysWhetherItRegistered) {
  ServerWorld world;
  const std::filesystem::path store = rpc::SettingsFilePath().toStdString();
  std::filesystem::create_directories(store.parent_path());
  // The text mixes a comment, a line without '=', an unknown key, an unclosed section header and a
  // desktop setting, all of which must survive.
  const std::string kept =
      "; set up by hand\n[General]\nCurrentDir=/home/op/designs\nthis line is damaged\n"
      "Unknown=7\n[Broken\nPanelWidth=300\n";
  std::ofstream(store, std::ios::binary) << kept;

  for (const std::vector<std::string>& start :
       {std::vector<std::string>{"/RegServer"}, std::vector<std::string>{"-UNREGSERVER"},
        std::vector<std::string>{"-regserver"}}) {
    SCOPED_TRACE(start.front());
    const pid_t pid = world.Start(start);
    EXPECT_EQ(world.WaitExit(pid), 0);
    const std::string text = ReadText(store);
    // Only the prefix is compared: the original text must stay unchanged at the start of the file,
    // and any registration lines may come only after it.
    EXPECT_EQ(text.substr(0, kept.size()), kept);
    // The order is register, unregister, register, so only the middle step leaves no registered
    // command line.
    EXPECT_EQ(rpc::RegisteredCommandLine().has_value(), start.front() != "-UNREGSERVER") << text;
  }
  EXPECT_NE(rpc::RegisteredCommandLine()->find(" /Automation"), std::string::npos);

  // A start by hand registers again the same way.
  std::filesystem::remove(store);
  std::ofstream(store, std::ios::binary) << kept;
  // This server takes no switch, yet it writes the same registration into the restored store.
  const pid_t byHand = world.Start({});
  auto client = world.Attach();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(ReadText(store).substr(0, kept.size()), kept);
  EXPECT_TRUE(rpc::RegisteredCommandLine().has_value());
  EXPECT_EQ(client->Exit(), S_OK);
  EXPECT_EQ(world.WaitExit(byHand), 0);

  // A store that cannot be written: a file stands where its folder should be.
  const std::filesystem::path blocked = world.root() / "blocked";
  // A plain file named blocked stands where the config folder should be, so the store cannot be
  // created; the fifth start exits with 1, and Stderr(5) holds its output.
  std::ofstream(blocked) << "x";
  ::setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
  const pid_t refused = world.Start({"/RegServer"});
  EXPECT_EQ(world.WaitExit(refused), 1);
  EXPECT_NE(world.Stderr(5).find("Failed to register PelService."), std::string::npos)
      << world.Stderr(5);
}

TEST(PelService, APublicationLeftByAKilledServerDoesNotBlockTheNext) {
  ServerWorld world;
  const pid_t first = world.Start({});
  ASSERT_NE(world.Attach(), nullptr);
  ::kill(first, SIGKILL);
  // Reaps the killed process, which leaves its publication file behind.
  world.WaitExit(first);
  ASSERT_TRUE(rpc::ReadPublication().has_value());  // stale

  const pid_t second = world.Start({});
  auto client = world.Attach();
  ASSERT_NE(client, nullptr) << world.Stderr(2);
  // The new server replaces the stale publication with its own pid.
  EXPECT_EQ(rpc::ReadPublication()->pid, second);
  EXPECT_EQ(client->Exit(), S_OK);
  EXPECT_EQ(world.WaitExit(second), 0);
}

TEST(PelService, AKilledClientGivesBackItsReferenceAndSinks) {
  ServerWorld world;
  ASSERT_EQ(world.WaitExit(world.Start({"/RegServer"})), 0);
  std::unique_ptr<rpc::PelSrvClient> survivor;
  ASSERT_EQ(rpc::PelSrvClient::Create(&survivor, 15s), S_OK);
  const pid_t server = rpc::ReadPublication()->pid;

  // The pipe lets the parent wait until the child has attached and added its four sinks.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t victim = ::fork();
  ASSERT_GE(victim, 0);
  if (victim == 0) {
    std::unique_ptr<rpc::PelSrvClient> c;
    NullSink sinks[4];
    uint32_t cookie;
    bool ok = SUCCEEDED(rpc::PelSrvClient::Attach(&c));
    for (auto& s : sinks) ok = ok && SUCCEEDED(c->Advise(&s, &cookie));
    const char byte = ok ? 'y' : 'n';
    // The child reports 'y' only if the attach and all four Advise calls succeeded, then waits in
    // pause() until it is killed.
    [[maybe_unused]] ssize_t n = ::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  // Blocks until the child has written, so the limit checks below see all four of its sinks.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  NullSink mine[5];
  uint32_t cookie = 0;
  ASSERT_EQ(survivor->Advise(&mine[0], &cookie), S_OK);
  // Sinks are counted across all connections: the child's 4 plus mine[0] reach the limit of 5, so
  // a sixth is refused.
  EXPECT_EQ(survivor->Advise(&mine[1], &cookie), CONNECT_E_ADVISELIMIT);  // 4 + 1 = 5

  ::kill(victim, SIGKILL);
  ::waitpid(victim, nullptr, 0);
  // Its four sinks go with its connection.
  HRESULT hr = E_FAIL;
  // Retries for up to 200 rounds of 10 ms, about 2 s, while the server notices the dead connection
  // and frees its four sinks.
  for (int i = 0; i < 200 && hr != S_OK; ++i) {
    hr = survivor->Advise(&mine[1], &cookie);
    if (hr != S_OK) std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(hr, S_OK);
  // mine[1] through mine[4], together with mine[0], fill all five places again, so advising
  // mine[0] once more hits the limit.
  for (int i = 2; i < 5; ++i) EXPECT_EQ(survivor->Advise(&mine[i], &cookie), S_OK);
  EXPECT_EQ(survivor->Advise(&mine[0], &cookie), CONNECT_E_ADVISELIMIT);

  survivor.reset();  // the last client: the server started for clients ends
  EXPECT_TRUE(ProcessEnds(server));
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
