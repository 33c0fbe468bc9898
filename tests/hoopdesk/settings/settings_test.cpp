/*
 * Tests LoadSettings and SaveSettings against an INI store held by StoreFile: the defaults of a
 * first run, which values a save writes and when, stores damaged by hand or by other writers, and
 * a save run in a separate process whose temporary folder cannot be used. Each test loads through
 * Loaded, may change the settings, saves, then checks the raw lines, the bytes or a fresh load.
 * The temporary-folder cases start the probe program with posix_spawn and then reload its store
 * here.
 */
#include "hoopdesk/settings/settings.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storefile.h"

namespace {

// Compared whole, in this order, with the keys a first save leaves in an empty store, and also
// used by IsSavedValueLine to tell which lines a save may rewrite.
const QStringList kAlwaysWritten = {"CurrentDir", "PanelWidth", "WpBottom",  "WpFlags",
                                    "WpLeft",     "WpMaxPtX",   "WpMaxPtY",  "WpMinPtX",
                                    "WpMinPtY",   "WpRight",    "WpShowCmd", "WpTop"};

// Sets `modified` before loading, so a load that leaves the flag set fails the tests that check
// it; `dir` may be null when the design folder is not needed.
TSettings Loaded(const StoreFile& store, QString* dir = nullptr) {
  QString designDir;
  TSettings settings;
  settings.modified = true;  // loading must clear it
  LoadSettings(store.Path(), designDir, settings);
  if (dir) *dir = designDir;
  return settings;
}

TEST(Settings, FirstRunStartsWithDefaultsAndWritesOnlyTheAlwaysValues) {
  StoreFile store;
  QString dir = "stale";
  const TSettings s = Loaded(store, &dir);
  EXPECT_TRUE(dir.isEmpty());
  EXPECT_FALSE(s.modified);
  EXPECT_EQ(s.BaudRate, 9600);
  EXPECT_EQ(s.RotSpeed, 500);
  EXPECT_EQ(s.ExpireDays, 3);
  EXPECT_EQ(s.ExpireFiles, 30);
  // All six port slots start at -1, the empty slot.
  for (std::int32_t port : s.Ports) EXPECT_EQ(port, -1);
  EXPECT_EQ(s.PanelWidth, 315);
  EXPECT_EQ(s.SlpHeartBeat, 0);
  // The default placement differs from the one of a store that has other values but no Wp keys:
  // compare the second, fourth and fifth fields there.
  EXPECT_EQ(s.Placement, (TWindowPlacement{44, 1, 5, -1, -1, -1, -1, 0, 0, 1022, 752}));

  TSettings saved = s;
  // `saved` is unmodified, so only the always-written keys appear, with no ports, speed, baud rate
  // or limits.
  ASSERT_TRUE(SaveSettings(store.Path(), "/home/op/designs", saved));
  EXPECT_EQ(store.Keys(), kAlwaysWritten);
  EXPECT_EQ(store.Raw("CurrentDir"), "/home/op/designs");
  EXPECT_EQ(Loaded(store).Placement, s.Placement);
}

TEST(Settings, AStoreWithoutPlacementGivesTheMissingValueDefaults) {
  StoreFile store;
  store.Write({"CurrentDir=/d"});
  const TSettings s = Loaded(store);
  EXPECT_EQ(s.Placement, (TWindowPlacement{44, -1, 5, 0, 0, -1, -1, 0, 0, 1022, 752}));
  EXPECT_EQ(s.PanelWidth, 315);
}

// Each row: the store's lines before the run, what the run changes, the values expected after.
struct RoundTrip {
  const char* name;
  QStringList before;
  // Runs between the load and the save; whether it sets `modified` decides whether ports and the
  // other guarded values are written.
  void (*change)(TSettings&);
  QStringList after;  // "Name=value", or "-Name" for a value that must be absent
};

void NoChange(TSettings&) {}
// `modified` is set because an emptied slot removes its Port line only in a modified save.
void EmptySlot1(TSettings& s) {
  s.Ports[1] = -1;
  s.modified = true;
}
void ModifiedOnly(TSettings& s) { s.modified = true; }
// Leaves `modified` false: PanelWidth is written anyway, and 0 goes out as 315.
void ZeroWidth(TSettings& s) { s.PanelWidth = 0; }
// Clears every slot without setting `modified`, so the Port lines on disk must stay.
void PortsUnmodified(TSettings& s) { s.Ports.fill(-1); }

class SettingsRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(SettingsRoundTrip, WritesByTheRules) {
  const RoundTrip& row = GetParam();
  StoreFile store;
  store.Write(row.before);
  QString dir;
  TSettings s = Loaded(store, &dir);
  row.change(s);
  ASSERT_TRUE(SaveSettings(store.Path(), dir, s));
  // A successful save clears the flag.
  EXPECT_FALSE(s.modified);
  for (const QString& expect : row.after) {
    if (expect.startsWith('-')) {
      EXPECT_FALSE(store.Keys().contains(expect.mid(1))) << expect.toStdString();
    } else {
      // The value is everything after the first '=', so a value holding '=' still compares whole.
      const QString name = expect.section('=', 0, 0);
      EXPECT_EQ(store.Raw(name), expect.section('=', 1)) << name.toStdString();
    }
  }
}

// Non-numeric text such as "12abc" or "1.5" loads as the default and is written back in a modified
// save, while an unreadable Port3 is removed; SlpHeartBeat is read but its line keeps 7; a quoted
// folder with a comma reads back as one string.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsRoundTrip,
    testing::Values(
        RoundTrip{"EmptiedSlotRemovesItsPort",
                  {"Port0=2", "Port1=3"},
                  EmptySlot1,
                  {"Port0=2", "-Port1", "-Port2", "BaudRate=9600", "ExpireFiles=30"}},
        RoundTrip{"UnmodifiedRunLeavesPortsAlone",
                  {"Port0=2", "Port1=3"},
                  PortsUnmodified,
                  {"Port0=2", "Port1=3", "-BaudRate", "-RotSpeed"}},
        RoundTrip{"OddSpeedSurvives", {"RotSpeed=555"}, ModifiedOnly, {"RotSpeed=555"}},
        RoundTrip{
            "WrongTypesWriteBackDefaults",
            {"BaudRate=abc", "RotSpeed=12abc", "ExpireDays=1.5", "ExpireFiles=a, b", "Port3=x"},
            ModifiedOnly,
            {"BaudRate=9600", "RotSpeed=500", "ExpireDays=3", "ExpireFiles=30", "-Port3"}},
        RoundTrip{"HeartBeatIsNeverWritten", {"SlpHeartBeat=7"}, ModifiedOnly, {"SlpHeartBeat=7"}},
        RoundTrip{"ZeroWidthIsWrittenAs315", {"PanelWidth=400"}, ZeroWidth, {"PanelWidth=315"}},
        RoundTrip{"FolderWithCommaStaysOneString",
                  {"CurrentDir=\"/a,b\""},
                  NoChange,
                  {"CurrentDir=/a,b"}}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

// Port0=0 and Port5=4 fill slots 0 and 5 while the slots between stay -1; ExpireDays=0 is kept,
// not replaced by 3.
TEST(Settings, ReadsEveryValueThatIsThere) {
  StoreFile store;
  store.Write({"Port0=0", "Port5=4", "CurrentDir=/work", "BaudRate=38400", "RotSpeed=800",
               "ExpireDays=0", "ExpireFiles=100", "PanelWidth=280", "SlpHeartBeat=9", "WpFlags=2",
               "WpShowCmd=3", "WpMinPtX=-32000", "WpMinPtY=-32000", "WpMaxPtX=-8", "WpMaxPtY=-8",
               "WpLeft=10", "WpTop=20", "WpRight=900", "WpBottom=700"});
  QString dir;
  const TSettings s = Loaded(store, &dir);
  EXPECT_EQ(dir, "/work");
  EXPECT_EQ(s.Ports, (std::array<std::int32_t, 6>{0, -1, -1, -1, -1, 4}));
  EXPECT_EQ(s.BaudRate, 38400);
  EXPECT_EQ(s.RotSpeed, 800);
  EXPECT_EQ(s.ExpireDays, 0);
  EXPECT_EQ(s.ExpireFiles, 100);
  EXPECT_EQ(s.PanelWidth, 280);
  EXPECT_EQ(s.SlpHeartBeat, 9);
  EXPECT_EQ(s.Placement, (TWindowPlacement{44, 2, 3, -32000, -32000, -8, -8, 10, 20, 900, 700}));
}

// A second writer's key under the Classes group must survive the save, and QSettings must read
// CurrentDir, which holds a space, back as a plain string.
TEST(Settings, KeepsTheServersRegistrationAndReadsBackAsTheServerDoes) {
  StoreFile store;
  {
    QDir().mkpath(QFileInfo(store.Path()).path());
    QSettings server(store.Path(), QSettings::IniFormat);
    server.setValue("Classes/PelService.PelSrv/LocalServer", "/usr/bin/pelservice /Automation");
  }
  TSettings s = Loaded(store);
  ASSERT_TRUE(SaveSettings(store.Path(), "/home/op/a b", s));
  QSettings server(store.Path(), QSettings::IniFormat);
  const QVariant dir = server.value("CurrentDir");
  EXPECT_EQ(dir.typeId(), QMetaType::QString);
  EXPECT_EQ(dir.toString(), "/home/op/a b");
  EXPECT_EQ(server.value("Classes/PelService.PelSrv/LocalServer").toString(),
            "/usr/bin/pelservice /Automation");
}

// Written the way QSettings stores a nested key in INI form, a backslash in the file for the '/'
// in kRegistrationKey.
const QByteArray kRegistration =
    "[Classes]\nPelService.PelSrv\\LocalServer=/opt/pellora/pelservice /Automation\n";
const QString kRegistrationKey = "Classes/PelService.PelSrv/LocalServer";

// The file's lines, without their line breaks.
QList<QByteArray> Lines(const QByteArray& text) {
  QList<QByteArray> lines = text.split('\n');
  // Drops '\r' so lines with Windows line breaks compare equal to the same lines without them.
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  return lines;
}

// Whether the line holds one of the values SaveSettings writes.
bool IsSavedValueLine(const QByteArray& line) {
  // The name is the text before the first '='; a line without '=' is rejected by the check below.
  const QByteArray name = line.trimmed().split('=').front().trimmed();
  return line.contains('=') && (kAlwaysWritten.contains(QString::fromUtf8(name)) ||
                                name == "RotSpeed" || name == "BaudRate" || name == "ExpireDays" ||
                                name == "ExpireFiles" || name.startsWith("Port"));
}

// One damaged store: `saved` false means SaveSettings must return false and leave every byte as it
// was.
struct DamagedStore {
  const char* what;
  QByteArray text;
  std::int32_t panelWidth;  // as loaded
  bool saved;               // false: the file stays as it was
};

TEST(Settings, ADamagedStoreKeepsEveryLineAndValueItDoesNotChange) {
  // In the zero-byte case the length 30 keeps the bytes after the embedded zero; with a lone quote
  // the 315 shows the PanelWidth line after it is not read; only the two unclosed quotes make the
  // save fail.
  const DamagedStore cases[] = {
      {"junk bytes in front of the registration",
       "\x01\x02\x7f junk\n" + kRegistration + "[General]\nPanelWidth=300\nWpLeft=10\n", 300, true},
      {"junk bytes run into the registration's section header",
       "\x01\x02\x03\x04" + kRegistration + "[General]\nPanelWidth=300\n", 300, true},
      {"a section header without its bracket",
       "[Classes\nPelService.PelSrv\\LocalServer=/opt/x\n[General]\nPanelWidth=300\n", 300, true},
      {"a line continued into the next by a backslash",
       "junk\\\n" + kRegistration + "[General]\nPanelWidth=300\n", 300, true},
      {"zero and invalid UTF-8 bytes",
       QByteArray("\xff\xfe\x00\x01\n[General]\nPanelWidth=300\n", 30) + kRegistration, 300, true},
      {"comments, blank lines and Windows line breaks",
       "; set by hand\r\n[General]\r\nPanelWidth=300 ; wide\r\n\r\n[Classes]\r\n"
       "PelService.PelSrv\\LocalServer=/opt/x /Automation\r\n",
       300, true},
      {"only the registration, without a last line break", kRegistration.chopped(1), 315, true},
      {"a lone quote that runs to the end of the file",
       "\"\n" + kRegistration + "[General]\nPanelWidth=300\n", 315, false},
      {"a value whose quote runs to the end of the file",
       "[General]\nPanelWidth=300\nNote=\"unclosed\n" + kRegistration, 300, false},
  };
  for (const DamagedStore& c : cases) {
    SCOPED_TRACE(c.what);
    StoreFile store;
    store.WriteBytes(c.text);
    // Read before the save, so the registration must come back the same, whatever the damage makes
    // of it.
    const QVariant registered =
        QSettings(store.Path(), QSettings::IniFormat).value(kRegistrationKey);

    QString dir;
    TSettings s = Loaded(store, &dir);
    EXPECT_EQ(s.PanelWidth, c.panelWidth);
    s.RotSpeed = 700;
    s.Ports[0] = 2;
    // A modified save with a changed speed and port, so the file is really rewritten.
    s.modified = true;
    EXPECT_EQ(SaveSettings(store.Path(), "/home/op/designs", s), c.saved);

    const QByteArray after = store.Bytes();
    EXPECT_EQ(QSettings(store.Path(), QSettings::IniFormat).value(kRegistrationKey), registered);
    if (!c.saved) {
      EXPECT_EQ(after, c.text);
      continue;
    }
    // Every line that holds no saved value is still there, in its order.
    const QList<QByteArray> now = Lines(after);
    // `next` only moves forward, so the kept lines must also stay in their old order; lines with
    // saved values are skipped because their values change.
    auto next = now.begin();
    for (const QByteArray& line : Lines(c.text)) {
      if (IsSavedValueLine(line)) continue;
      next = std::find(next, now.end(), line);
      if (next == now.end()) {
        ADD_FAILURE() << "lost: " << line.toStdString();
        break;
      }
      // Steps past the match, so a line that appears twice needs two matches.
      ++next;
    }
    const TSettings reloaded = Loaded(store, &dir);
    EXPECT_EQ(dir, "/home/op/designs");
    EXPECT_EQ(reloaded.RotSpeed, 700);
    EXPECT_EQ(reloaded.Ports[0], 2);
    // PanelWidth keeps its loaded value through the save and reload.
    EXPECT_EQ(reloaded.PanelWidth, c.panelWidth);
  }
}

// A temporary folder the close's save cannot write into: the probe program is started with
// TMPDIR set to it. Exit code 77 of the command means the folder could not be made here.
struct TemporaryFolderCase {
  const char* name;
  // The command that runs the probe with `args` (store, design folder) under that TMPDIR.
  std::vector<std::string> (*command)(const std::filesystem::path& scratch,
                                      const std::vector<std::string>& args);
};

// Runs the probe through env so only its TMPDIR differs; SAVESETTINGS_PROBE_PATH comes from the
// build.
std::vector<std::string> WithTmpDir(const std::filesystem::path& tmp,
                                    const std::vector<std::string>& args) {
  std::vector<std::string> command = {"/usr/bin/env", "TMPDIR=" + tmp.string(),
                                      SAVESETTINGS_PROBE_PATH};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// A tmpfs of 16 KiB, filled to the last byte, mounted in a mount namespace of the probe's own
// (a user namespace lets this run without privileges where the system allows them).
std::vector<std::string> OnAFullSmallTmpfs(const std::filesystem::path& scratch,
                                           const std::vector<std::string>& args) {
  const std::filesystem::path tmp = scratch / "tmpfs";
  std::filesystem::create_directories(tmp);
  // $0 and $1 are both the mount point; a failed mount exits 77 to skip, head fills the tmpfs with
  // its errors silenced, 78 fails the test if one more byte still fits, and shift leaves the probe
  // and its arguments in "$@".
  const char* script =
      "mount -t tmpfs -o size=16k tmpfs \"$1\" || exit 77\n"
      "head -c 1048576 /dev/zero > \"$1/fill\" 2>/dev/null\n"
      "if printf x > \"$1/more\" 2>/dev/null; then echo 'the tmpfs is not full' >&2; exit 78; fi\n"
      "shift\n"
      "TMPDIR=\"$0\" exec \"$@\"\n";
  std::vector<std::string> command = {
      "/usr/bin/unshare",     "-rm", "/bin/sh", "-c", script, tmp.string(), tmp.string(),
      SAVESETTINGS_PROBE_PATH};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

const TemporaryFolderCase kTemporaryFolders[] = {
    {"FullSmallTmpfs", OnAFullSmallTmpfs},
    {"MissingFolder",
     [](const std::filesystem::path& scratch, const std::vector<std::string>& args) {
       return WithTmpDir(scratch / "gone", args);
     }},
    {"AFileInsteadOfAFolder",
     [](const std::filesystem::path& scratch, const std::vector<std::string>& args) {
       // Makes TMPDIR name an ordinary file instead of a folder.
       std::ofstream(scratch / "file") << "x";
       return WithTmpDir(scratch / "file", args);
     }},
};

// The exit code of the command, its standard error in errFile; -1 when it could not run.
int RunCommand(const std::vector<std::string>& command, const std::string& errFile) {
  // A copy, because posix_spawn takes non-const char pointers; the list ends with a null pointer.
  std::vector<std::string> all = command;
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard error goes to errFile, truncated on each run.
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  // argv[0] is used as a path, not looked up, so every command starts with an absolute path; the
  // environment is passed on.
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // -1 also covers a failed wait and a child ended by a signal.
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class SettingsWhateverTheTemporaryFolder : public testing::TestWithParam<TemporaryFolderCase> {};

// The close writes nothing into the temporary folder: the settings are saved as long as their own
// folder can be written, and the lines already in the store stay.
TEST_P(SettingsWhateverTheTemporaryFolder, AreSaved) {
  StoreFile store;
  // A comment line first and RotSpeed before PanelWidth, to check that the save keeps order.
  store.WriteBytes("; by hand\n[General]\nRotSpeed=500\nPanelWidth=280\n");
  // The folder above the store's own.
  const std::filesystem::path scratch =
      std::filesystem::path(QFileInfo(store.Path()).absolutePath().toStdString()).parent_path();
  const std::string errFile = (scratch / "probe.err").string();
  // Checked before running, since without unshare the command cannot start.
  if (GetParam().command == OnAFullSmallTmpfs && !std::filesystem::exists("/usr/bin/unshare"))
    GTEST_SKIP() << "needs unshare to mount a tmpfs";
  const int code =
      RunCommand(GetParam().command(scratch, {store.Path().toStdString(), "/home/op/d"}), errFile);
  std::ifstream err(errFile);
  const std::string said{std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()};
  if (code == 77) GTEST_SKIP() << "cannot mount a tmpfs here: " << said;
  ASSERT_EQ(code, 0) << said;

  QString dir;
  const TSettings saved = Loaded(store, &dir);
  EXPECT_EQ(dir, "/home/op/d");
  // 730, 38400 and port 3 are the values the probe sets.
  EXPECT_EQ(saved.RotSpeed, 730);
  EXPECT_EQ(saved.BaudRate, 38400);
  EXPECT_EQ(saved.Ports[0], 3);
  EXPECT_EQ(saved.PanelWidth, 280);
  // RotSpeed=500 becomes RotSpeed=730 in its own place, after the comment and the section header.
  EXPECT_TRUE(store.Bytes().startsWith("; by hand\n[General]\nRotSpeed=730\nPanelWidth=280\n"))
      << store.Bytes().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsWhateverTheTemporaryFolder,
                         testing::ValuesIn(kTemporaryFolders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, AStoreThatCannotBeWrittenLosesTheRunQuietly) {
  StoreFile store;
  store.Write({"RotSpeed=700"});
  // A store whose folder is a file: nobody, not even root, can create it.
  const QString blocked = store.Path() + "/Pellora.ini";
  TSettings s = Loaded(store);
  s.RotSpeed = 900;
  s.modified = true;
  // The store's path is a file, so a save under it fails, creates nothing and leaves 700 in the
  // store.
  EXPECT_FALSE(SaveSettings(blocked, "/x", s));
  EXPECT_FALSE(QFileInfo::exists(blocked));
  EXPECT_EQ(Loaded(store).RotSpeed, 700);
}

}  // namespace
