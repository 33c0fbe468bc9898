// One running program per user: second starts hand their arguments over (the probe ends with 1),
// add them to a file the running program has not taken yet, or say why they could not (2).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

#include "hoopdesk/startup/argumentfile.h"
#include "hoopdesk/startup/paramfile.h"
#include "hoopdesk/startup/singleinstance.h"
#include "platform/fileutil.h"
#include "rpc/socket.h"
#include "serverprocess.h"

namespace {

using TRole = TSingleInstance::TRole;
using testing::UnorderedElementsAre;

// The running program's side: counts the requests and, once connected, reads each hand-over
// file as the main window does, from a queued call. It answers a start's question as the
// program's hand-over deferral does: held back, or taking while a "paramfile" request waits to
// be served, or not asked for.
class RunningProgram {
 public:
  RunningProgram() : paths_(TSingleInstance::DefaultPaths()), instance_(paths_) {
    QObject::connect(&instance_, &TSingleInstance::activateRequested, [this] { ++activations; });
    QObject::connect(&instance_, &TSingleInstance::paramFileRequested, [this] {
      ++files;
      ++asked_;
    });
    instance_.SetTakeCheck([this] {
      ++questions;
      if (held_) return TTakeState::Held;
      return asked_ > 0 ? TTakeState::Taking : TTakeState::Unasked;
    });
  }

  TRole Start() { return instance_.Start({}).role; }
  void Connect() {
    QObject::connect(
        &instance_, &TSingleInstance::paramFileRequested, &instance_,
        [this] {
          asked_ = 0;
          TParamFile::Read(paths_.paramFile, [this](const std::string& a) { opened.push_back(a); });
        },
        Qt::QueuedConnection);
  }
  // As inside a dialog: the program holds its hand-overs back and says so.
  void Hold(bool held) { held_ = held; }
  // As if a start had asked for the read that the program has not served yet.
  void Ask() { ++asked_; }
  const TSingleInstance::TPaths& paths() const { return paths_; }
  TSingleInstance& instance() { return instance_; }

  int activations = 0;
  int files = 0;
  int questions = 0;  // a start asked whether the unread file is taken
  std::vector<std::string> opened;

 private:
  TSingleInstance::TPaths paths_;
  TSingleInstance instance_;
  bool held_ = false;
  int asked_ = 0;
};

// How long the probe's single-instance step took, as it reports it; none when it did not say.
std::optional<std::chrono::milliseconds> StepTime(QProcess& probe) {
  const QByteArray out = probe.readAllStandardOutput();
  const qsizetype at = out.indexOf("took ");
  if (at < 0) return std::nullopt;
  bool ok = false;
  const long long ms = out.mid(at + 5, out.indexOf(' ', at + 5) - at - 5).toLongLong(&ok);
  if (!ok) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

// Starts the probe program in folder with args; the caller pumps events until it ends.
std::unique_ptr<QProcess> StartProbe(const std::filesystem::path& folder, const QStringList& args) {
  auto process = std::make_unique<QProcess>();
  process->setWorkingDirectory(QString::fromStdString(folder.string()));
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(QStringLiteral(HANDOVER_PROBE_PATH), args);
  return process;
}

bool PumpUntilFinished(const std::vector<QProcess*>& processes) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    bool running = false;
    for (QProcess* p : processes) running = running || p->state() != QProcess::NotRunning;
    if (!running) break;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  QCoreApplication::processEvents();  // the last queued reads
  return true;
}

TEST(SingleInstance, FirstStartRunsAndListens) {
  ServerWorld world;
  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  EXPECT_TRUE(program.instance().IsListening());
  EXPECT_TRUE(std::filesystem::exists(program.paths().socket));
}

TEST(SingleInstance, TwoHandOversTenMillisecondsApartAreBothOpened) {
  ServerWorld world;
  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  program.Connect();

  const std::filesystem::path here = world.root() / "home";
  auto first = StartProbe(here, {"rose.10o/1", "sub/tulip.dst"});
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto second = StartProbe(here, {"/abs/lily.dsz"});
  ASSERT_TRUE(PumpUntilFinished({first.get(), second.get()}));

  EXPECT_EQ(first->exitCode(), 1);
  EXPECT_EQ(second->exitCode(), 1);
  EXPECT_EQ(program.activations, 2);
  const std::string base = here.string() + "/";
  EXPECT_THAT(program.opened,
              UnorderedElementsAre(base + "rose.10o/1", base + "sub/tulip.dst", "/abs/lily.dsz"));
  EXPECT_FALSE(std::filesystem::exists(program.paths().paramFile));
}

TEST(SingleInstance, HandOverWithoutArgumentsWritesTheCountAlone) {
  ServerWorld world;
  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  std::vector<std::uint8_t> bytes;
  QObject::connect(&program.instance(), &TSingleInstance::paramFileRequested, [&] {
    bytes = platform::ReadFileBytes(program.paths().paramFile, 100).value_or(bytes);
    std::filesystem::remove(program.paths().paramFile);
  });
  auto probe = StartProbe(world.root(), {});
  ASSERT_TRUE(PumpUntilFinished({probe.get()}));
  EXPECT_EQ(probe->exitCode(), 1);
  EXPECT_EQ(program.files, 1);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'0', 0, 0, 0}));
}

TEST(SingleInstance, SocketOfADeadProgramIsTakenOver) {
  ServerWorld world;
  const auto paths = TSingleInstance::DefaultPaths();
  // A socket file that nobody listens on any more.
  ASSERT_TRUE(rpc::ListenUnix(paths.socket).valid());
  ASSERT_TRUE(std::filesystem::exists(paths.socket));
  auto probe = StartProbe(world.root(), {"x.dst"});
  ASSERT_TRUE(PumpUntilFinished({probe.get()}));
  EXPECT_EQ(probe->exitCode(), 3) << "no running program: the start runs itself";
}

TEST(SingleInstance, NoRunningProgramMeansThisStartRuns) {
  ServerWorld world;
  auto probe = StartProbe(world.root(), {"rose.10o"});
  ASSERT_TRUE(PumpUntilFinished({probe.get()}));
  EXPECT_EQ(probe->exitCode(), 3);
  EXPECT_FALSE(std::filesystem::exists(TSingleInstance::DefaultPaths().paramFile));
}

// A path far beyond any line buffer goes through the whole hand-over and splits whole.
TEST(SingleInstance, FiveThousandByteArgumentIsHandedOverWhole) {
  ServerWorld world;
  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  program.Connect();
  std::string arg;
  while (arg.size() < 5000 - 11) arg += "folder/";
  arg.resize(5000 - 11);
  arg += "/rose.10o/2";
  ASSERT_EQ(arg.size(), 5000u);
  auto probe = StartProbe(world.root(), {QString::fromStdString(arg)});
  ASSERT_TRUE(PumpUntilFinished({probe.get()}));
  EXPECT_EQ(probe->exitCode(), 1);
  const std::string absolute = world.root().string() + "/" + arg;
  ASSERT_THAT(program.opened, testing::ElementsAre(absolute));
  const TArgumentFile split = SplitArgumentFile(program.opened[0], 3);
  EXPECT_EQ(split.path, absolute.substr(0, absolute.size() - 2));
  EXPECT_EQ(split.machine, 1);
}

// Only the two requests count; anything else on the socket is dropped, an endless line with
// its connection.
TEST(SingleInstance, StrangeRequestsAreIgnored) {
  ServerWorld world;
  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  program.Connect();

  QLocalSocket junk;
  junk.connectToServer(QString::fromStdString(program.paths().socket.string()));
  ASSERT_TRUE(junk.waitForConnected(2000));
  junk.write("activatex\nparamfile please\n");
  junk.write(QByteArray(200, 'a'));
  ASSERT_TRUE(junk.waitForBytesWritten(2000));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (junk.state() == QLocalSocket::ConnectedState && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    junk.waitForReadyRead(1);
  }
  EXPECT_NE(junk.state(), QLocalSocket::ConnectedState) << "an endless line ends the connection";

  QLocalSocket good;
  good.connectToServer(QString::fromStdString(program.paths().socket.string()));
  ASSERT_TRUE(good.waitForConnected(2000));
  good.write("activate\n");
  ASSERT_TRUE(good.waitForBytesWritten(2000));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (program.activations == 0 && std::chrono::steady_clock::now() < until)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(program.activations, 1);
  EXPECT_EQ(program.files, 0);
}

// A name with a line feed is one argument at the far end too.
TEST(SingleInstance, ArgumentWithALineFeedIsHandedOverWhole) {
  ServerWorld world;
  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  program.Connect();
  auto probe = StartProbe(world.root(), {"two\nlines.10o/2", "/abs/a\n\nb.dst"});
  ASSERT_TRUE(PumpUntilFinished({probe.get()}));
  EXPECT_EQ(probe->exitCode(), 1);
  EXPECT_THAT(program.opened,
              testing::ElementsAre(world.root().string() + "/two\nlines.10o/2", "/abs/a\n\nb.dst"));
}

// A file whose start died before it asked for the read: the program has no request waiting and
// says so, and the next start adds to the file at once instead of waiting for a take that cannot
// come. It sends no "activate": one behind the file's designs would clear the layout they are
// opened into.
TEST(SingleInstance, AFileNobodyAskedToBeReadIsAddedToAtOnce) {
  ServerWorld world;
  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  program.Connect();
  ASSERT_TRUE(TParamFile::Write(program.paths().paramFile, {"/first.10o/1"}));

  auto second = StartProbe(world.root(), {"/second.dst", "/third.dsz/2"});
  ASSERT_TRUE(PumpUntilFinished({second.get()}));
  EXPECT_EQ(second->exitCode(), 1);
  const auto took = StepTime(*second);
  ASSERT_TRUE(took.has_value());
  EXPECT_LT(*took, TSingleInstance::kTakeWait / 2) << "the start waited for a take";
  std::printf("hand-over step beside a file nobody asked for: %lld ms\n",
              static_cast<long long>(took->count()));
  EXPECT_EQ(program.activations, 0);
  EXPECT_EQ(program.files, 1);
  EXPECT_THAT(program.opened, testing::ElementsAre("/first.10o/1", "/second.dst", "/third.dsz/2"));
  EXPECT_FALSE(std::filesystem::exists(program.paths().paramFile));
}

struct UnwritableCase {
  const char* name;
  std::filesystem::path (*paramFile)(const std::filesystem::path& root);
  const char* reason;
  friend void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }
};

class SecondStartThatCannotWrite : public testing::TestWithParam<UnwritableCase> {};

// A second start whose file cannot be written reports it with the reason; the running program
// is still brought to the front but is not asked to read anything.
TEST_P(SecondStartThatCannotWrite, FailsWithTheReason) {
  ServerWorld world;
  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  std::ofstream(world.root() / "file") << "x";

  TSingleInstance::TPaths paths = program.paths();
  paths.paramFile = GetParam().paramFile(world.root());
  TSingleInstance second(paths);
  const TSingleInstance::TStartResult result = second.Start({"/rose.10o"});
  EXPECT_EQ(result.role, TRole::HandOverFailed);
  EXPECT_EQ(result.failure, "cannot write " + paths.paramFile.string() + ": " + GetParam().reason);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (program.activations == 0 && std::chrono::steady_clock::now() < end)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
  EXPECT_EQ(program.activations, 1);
  EXPECT_EQ(program.files, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondStartThatCannotWrite,
                         testing::Values(UnwritableCase{"NoFolder",
                                                        [](const std::filesystem::path& root) {
                                                          return root / "gone" / "param.txt";
                                                        },
                                                        "No such file or directory"},
                                         UnwritableCase{"FolderIsAFile",
                                                        [](const std::filesystem::path& root) {
                                                          return root / "file" / "param.txt";
                                                        },
                                                        "Not a directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A running program that is busy when the first hand-over comes: the first start's wait runs
// out, and the next start must not replace the file that has not been read yet.
TEST(SingleInstance, UnreadFileOfABusyProgramIsNotReplaced) {
  ServerWorld world;
  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  // As if an earlier start had given up waiting: its file is still there, its request waits.
  ASSERT_TRUE(TParamFile::Write(program.paths().paramFile, {"/earlier.dst"}));
  program.Ask();
  program.Connect();
  auto probe = StartProbe(world.root(), {"/later.dst"});
  // The program reads the earlier file only after a while.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  TParamFile::Read(program.paths().paramFile,
                   [&](const std::string& a) { program.opened.push_back(a); });
  ASSERT_TRUE(PumpUntilFinished({probe.get()}));
  EXPECT_EQ(probe->exitCode(), 1);
  EXPECT_THAT(program.opened, testing::ElementsAre("/earlier.dst", "/later.dst"));
}

// Eight starts while the running program holds its hand-overs back (a dialog is open), all at
// once: the first writes the file, every other adds to it without waiting for a take that cannot
// come, each within a second. Once the dialog closes the one file opens every start's design.
TEST(SingleInstance, EightStartsDuringADialogAllArriveEachWithinASecond) {
  ServerWorld world;
  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  program.Hold(true);

  std::vector<std::unique_ptr<QProcess>> probes;
  std::vector<std::string> expected;
  for (int i = 0; i < 8; ++i) {
    const std::string arg = "/design" + std::to_string(i) + ".10o/" + std::to_string(1 + i % 2);
    expected.push_back(arg);
    probes.push_back(StartProbe(world.root(), {QString::fromStdString(arg)}));
  }
  std::vector<QProcess*> all;
  for (const auto& probe : probes) all.push_back(probe.get());
  ASSERT_TRUE(PumpUntilFinished(all));
  for (const auto& probe : probes) {
    EXPECT_EQ(probe->exitCode(), 1);
    const auto took = StepTime(*probe);
    ASSERT_TRUE(took.has_value());
    EXPECT_LT(*took, std::chrono::seconds(1)) << "a start waited for a take that could not come";
    std::printf("hand-over step of a start during the dialog: %lld ms\n",
                static_cast<long long>(took->count()));
  }
  EXPECT_EQ(program.activations, 1) << "one activation, ahead of the one file";
  EXPECT_EQ(program.files, 8);

  // The dialog closes: the requests are given on, the first read opens everything.
  program.Hold(false);
  for (int i = 0; i < program.files; ++i)
    TParamFile::Read(program.paths().paramFile,
                     [&](const std::string& a) { program.opened.push_back(a); });
  EXPECT_THAT(program.opened, testing::UnorderedElementsAreArray(expected));
  EXPECT_FALSE(std::filesystem::exists(program.paths().paramFile));
}

struct LeftOverCase {
  const char* name;
  void (*leave)(const std::filesystem::path& paramFile);
  const char* notice;  // what the notice says of it
  friend void PrintTo(const LeftOverCase& c, std::ostream* os) { *os << c.name; }
};

class LeftOverHandOver : public testing::TestWithParam<LeftOverCase> {};

// A "param.txt" that an earlier run never took (a hand-over into a dialog, then a logout): the
// first start of the next run sets it aside whole and says what it held; the next hand-over is
// neither slowed by it nor merged with it, and it is activated as its own.
TEST_P(LeftOverHandOver, IsSetAsideByTheFirstStartAndNeverMerged) {
  ServerWorld world;
  const std::filesystem::path param = TSingleInstance::DefaultPaths().paramFile;
  std::filesystem::create_directories(param.parent_path());
  GetParam().leave(param);
  const auto leftBytes = platform::ReadFileBytes(param, 64u << 20);
  ASSERT_TRUE(leftBytes.has_value());

  auto first = StartProbe(world.root(), {});
  ASSERT_TRUE(PumpUntilFinished({first.get()}));
  EXPECT_EQ(first->exitCode(), 3) << "no running program: the start runs itself";
  const QByteArray said = first->readAllStandardOutput();
  EXPECT_NE(said.indexOf(GetParam().notice), -1) << said.toStdString();
  EXPECT_FALSE(std::filesystem::exists(param));
  std::vector<std::filesystem::path> asides;
  for (const auto& entry : std::filesystem::directory_iterator(param.parent_path()))
    if (entry.path().filename().string().rfind("param.txt.left-", 0) == 0)
      asides.push_back(entry.path());
  ASSERT_EQ(asides.size(), 1u);
  EXPECT_EQ(platform::ReadFileBytes(asides[0], 64u << 20), leftBytes) << "kept whole";
  EXPECT_NE(said.indexOf(QByteArray::fromStdString(asides[0].string())), -1) << "named";

  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  program.Connect();
  auto second = StartProbe(world.root(), {"/new.dst/1"});
  ASSERT_TRUE(PumpUntilFinished({second.get()}));
  EXPECT_EQ(second->exitCode(), 1);
  const auto took = StepTime(*second);
  ASSERT_TRUE(took.has_value());
  EXPECT_LT(*took, std::chrono::seconds(1));
  std::printf("hand-over step of the next run's first hand-over: %lld ms\n",
              static_cast<long long>(took->count()));
  EXPECT_EQ(program.activations, 1);
  EXPECT_THAT(program.opened, testing::ElementsAre("/new.dst/1"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftOverHandOver,
    testing::Values(
        LeftOverCase{"DesignsOfAHandOverIntoADialog",
                     [](const std::filesystem::path& param) {
                       ASSERT_TRUE(TParamFile::Write(param, {"/old/rose.10o/1", "/old/tulip.dst"}));
                     },
                     "never opened:\n/old/rose.10o/1,\n/old/tulip.dst.\nThey are not opened now."},
        LeftOverCase{"TenMegabytesTooLargeToRead",
                     [](const std::filesystem::path& param) {
                       std::ofstream(param) << "1";
                       std::filesystem::resize_file(param, 10u << 20);
                     },
                     "(the hand-over file cannot be read: File too large)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A hand-over without arguments (a plain second start) left unread holds no design: the next
// first start deletes it without a notice.
TEST(SingleInstance, ALeftOverHandOverWithoutDesignsGoesWithoutANotice) {
  ServerWorld world;
  const std::filesystem::path param = TSingleInstance::DefaultPaths().paramFile;
  std::filesystem::create_directories(param.parent_path());
  ASSERT_TRUE(TParamFile::Write(param, {}));
  auto first = StartProbe(world.root(), {});
  ASSERT_TRUE(PumpUntilFinished({first.get()}));
  EXPECT_EQ(first->exitCode(), 3);
  EXPECT_EQ(first->readAllStandardOutput().indexOf("notice"), -1);
  EXPECT_TRUE(std::filesystem::is_empty(param.parent_path()));
}

// A file too large to read that turns up while the program runs blocks no hand-over: the second
// start sets it aside and hands over a file of its own.
TEST(SingleInstance, AnUnreadableFileDuringTheRunIsSetAsideByTheNextStart) {
  ServerWorld world;
  RunningProgram program;
  ASSERT_EQ(program.Start(), TRole::Running);
  std::ofstream(program.paths().paramFile) << "1";
  std::filesystem::resize_file(program.paths().paramFile, 10u << 20);
  program.Hold(true);  // nothing is taken until both starts have ended

  for (const char* arg : {"/one.dst", "/two.dst"}) {
    auto probe = StartProbe(world.root(), {arg});
    ASSERT_TRUE(PumpUntilFinished({probe.get()}));
    EXPECT_EQ(probe->exitCode(), 1) << arg;
  }
  program.Hold(false);
  TParamFile::Read(program.paths().paramFile,
                   [&](const std::string& a) { program.opened.push_back(a); });
  EXPECT_THAT(program.opened, testing::ElementsAre("/one.dst", "/two.dst"));
  EXPECT_EQ(program.activations, 1);
  EXPECT_EQ(program.files, 2);
}

}  // namespace

namespace {

// The running program's window closes: a start from then on waits until the program has gone
// and then runs itself, never handing over to a program that can no longer open anything.
TEST(SingleInstance, AStartDuringTheEndRunsOnceTheProgramHasGone) {
  ServerWorld world;
  auto program = std::make_unique<RunningProgram>();
  ASSERT_EQ(program->Start(), TRole::Running);
  program->instance().EndListening();
  EXPECT_FALSE(program->instance().IsListening());
  EXPECT_FALSE(std::filesystem::exists(program->paths().socket));

  auto probe = StartProbe(world.root(), {"x.dst"});
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < until) QCoreApplication::processEvents();
  EXPECT_EQ(probe->state(), QProcess::Running) << "it waits while the program ends";
  EXPECT_EQ(program->files, 0);

  program.reset();
  ASSERT_TRUE(PumpUntilFinished({probe.get()}));
  EXPECT_EQ(probe->exitCode(), 3) << "it ran itself";
  EXPECT_FALSE(std::filesystem::exists(TSingleInstance::DefaultPaths().paramFile));
}

// The window closes while a start is half-way through its hand-over: before it writes, after it
// wrote a file of its own, after it added to an unread one. Its file reached no program that can
// still open it, so it does not report a hand-over: it takes its arguments out of the file again,
// waits while the program ends (a start after the close waits too) and runs as the program
// itself. What the earlier start left in the file is set aside with a notice.
TEST(SingleInstance, AStartWhoseHandOverMeetsTheCloseRunsOnceTheProgramHasGone) {
  enum class Close { BeforeTheWrite, AfterItsOwnFile, AfterItAdded };
  const struct {
    const char* what;
    Close close;
    bool earlier;  // an unread file of an earlier start is there
  } cases[] = {{"before it writes", Close::BeforeTheWrite, true},
               {"after it wrote its own file", Close::AfterItsOwnFile, false},
               {"after it added to an unread file", Close::AfterItAdded, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerWorld world;
    auto program = std::make_unique<RunningProgram>();
    ASSERT_EQ(program->Start(), TRole::Running);
    const std::filesystem::path param = program->paths().paramFile;
    if (c.earlier) {
      ASSERT_TRUE(TParamFile::Write(param, {"/earlier.dst"}));
    }
    // Before the write the program is about to take the earlier file; afterwards it takes
    // nothing: the close comes first.
    if (c.close == Close::BeforeTheWrite) program->Ask();

    auto first = StartProbe(world.root(), {"/mine.dst"});
    const auto closeWhen = [&] {
      return c.close == Close::BeforeTheWrite ? program->questions > 0 : program->files > 0;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!closeWhen() && std::chrono::steady_clock::now() < until)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(first->state(), QProcess::Running) << "it ended before the close";
    program->instance().EndListening();
    auto second = StartProbe(world.root(), {"/later.dst"});

    // The program is still ending (saving its settings): neither start runs meanwhile.
    const auto ending = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < ending)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(first->state(), QProcess::Running) << "it reported before the program had gone";
    EXPECT_EQ(second->state(), QProcess::Running) << "it ran beside the ending program";

    program.reset();
    ASSERT_TRUE(PumpUntilFinished({first.get(), second.get()}));
    EXPECT_EQ(first->exitCode(), 3) << "it ran itself";
    EXPECT_EQ(second->exitCode(), 3) << "it ran itself";
    const QByteArray said = first->readAllStandardOutput();
    if (c.earlier) {
      EXPECT_NE(said.indexOf("never opened:\n/earlier.dst.\n"), -1) << said.toStdString();
    } else {
      EXPECT_EQ(said.indexOf("never opened"), -1) << said.toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(param));
    for (const auto& entry : std::filesystem::directory_iterator(param.parent_path())) {
      const auto bytes = platform::ReadFileBytes(entry.path(), TParamFile::kMaxFileSize);
      if (!bytes) continue;
      for (const std::string& arg : TParamFile::Decode(*bytes))
        EXPECT_NE(arg, "/mine.dst") << entry.path() << ": its own file is set aside";
    }
  }
}

// Files handed over while a dialog was open, and the window closed before it: no window opened
// them, nothing opens them unasked. They stay in "param.txt", and the next first start sets them
// aside and names them in its notice.
TEST(SingleInstance, FilesHandedOverButNeverOpenedAreNamedByTheNextFirstStart) {
  ServerWorld world;
  auto program = std::make_unique<RunningProgram>();
  ASSERT_EQ(program->Start(), TRole::Running);
  program->Hold(true);  // a dialog is open: nothing is read until it closes
  auto probe = StartProbe(world.root(), {"/abs/rose.10o", "/abs/lily.dsz/2"});
  ASSERT_TRUE(PumpUntilFinished({probe.get()}));
  ASSERT_EQ(probe->exitCode(), 1) << "the program held them for later";
  program->instance().EndListening();
  program.reset();
  const std::filesystem::path param = TSingleInstance::DefaultPaths().paramFile;
  const auto unread = platform::ReadFileBytes(param, TParamFile::kMaxFileSize);
  ASSERT_TRUE(unread.has_value()) << "the files stay";
  EXPECT_EQ(TParamFile::Decode(*unread),
            (std::vector<std::string>{"/abs/rose.10o", "/abs/lily.dsz/2"}));

  auto next = StartProbe(world.root(), {});
  ASSERT_TRUE(PumpUntilFinished({next.get()}));
  EXPECT_EQ(next->exitCode(), 3);
  const QByteArray said = next->readAllStandardOutput();
  EXPECT_NE(said.indexOf("never opened:\n/abs/rose.10o,\n/abs/lily.dsz/2.\n"), -1)
      << said.toStdString();
  EXPECT_FALSE(std::filesystem::exists(param));
}

}  // namespace
