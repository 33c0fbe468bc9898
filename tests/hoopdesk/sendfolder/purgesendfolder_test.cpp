#include "hoopdesk/sendfolder/purgesendfolder.h"
#include "hoopdesk/sendfolder/sendfolderpurge.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "hoopdesk/sendfolderfill.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::hours;

// A send folder in a temporary place, with files of chosen ages.
class SendFolder : public testing::Test {
 protected:
  SendFolder() {
    std::string pattern = (fs::temp_directory_path() / "sendfolder-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  ~SendFolder() override { fs::remove_all(folder_); }

  void Add(const std::string& name, int ageHours) {
    std::ofstream(folder_ / name) << "x";
    fs::last_write_time(folder_ / name, now_ - hours(ageHours));
  }
  // A design file and its control file.
  void AddPair(const std::string& stem, int ageHours) {
    Add(stem + ".10o", ageHours);
    Add(stem + ".00o", ageHours);
  }

  std::set<std::string> Left() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.insert(entry.path().filename().string());
    return names;
  }

  static std::string Stem(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "2612a%03d", i);
    return name;
  }

  fs::path folder_;
  const fs::file_time_type now_ = fs::file_time_type::clock::now();
};

TEST_F(SendFolder, ThirtyOldFilesAreKeptByTheFileLimit) {
  for (int i = 0; i < 30; ++i) AddPair(Stem(i), 24 * 10);
  PurgeSendFolder(folder_, 3, 30, now_);
  EXPECT_EQ(Left().size(), 60u);
}

TEST_F(SendFolder, ThirtyFiveWithThreeOldLoseExactlyThoseThreeAndTheirControlFiles) {
  // Names do not follow age: the old ones sort in the middle by name.
  for (int i = 0; i < 35; ++i) AddPair(Stem(i), 1 + i);
  for (int i : {10, 20, 30}) AddPair(Stem(i), 24 * 4 + i);
  PurgeSendFolder(folder_, 3, 30, now_);
  const std::set<std::string> left = Left();
  EXPECT_EQ(left.size(), 64u);
  for (int i : {10, 20, 30}) {
    EXPECT_FALSE(left.contains(Stem(i) + ".10o"));
    EXPECT_FALSE(left.contains(Stem(i) + ".00o"));
  }
}

TEST_F(SendFolder, CompanionsGoWithTheirDesignAndNothingElse) {
  Add("old.10o", 200);
  Add("old.01o", 1);
  Add("alone.10o", 199);
  Add("old.10o.bak", 500);
  Add("other.00o", 500);
  fs::create_directory(folder_ / "folder.10o");
  PurgeSendFolder(folder_, 3, 0, now_);
  EXPECT_EQ(Left(), (std::set<std::string>{"old.10o.bak", "other.00o", "folder.10o"}));
}

// Names that differ only in case are two designs: deleting one leaves the other's pair whole.
TEST_F(SendFolder, ADesignWhoseNameDiffersInCaseKeepsItsControlFile) {
  Add("A.10o", 300);
  Add("a.10o", 1);
  Add("a.00o", 1);
  PurgeSendFolder(folder_, 3, 1, now_);
  EXPECT_EQ(Left(), (std::set<std::string>{"a.10o", "a.00o"}));
}

TEST_F(SendFolder, DayLimitZeroAndFileLimitZeroEmptyTheFolder) {
  for (int i = 0; i < 5; ++i) AddPair(Stem(i), 1);
  PurgeSendFolder(folder_, 0, 0, now_);
  EXPECT_TRUE(Left().empty());
}

TEST_F(SendFolder, LimitsFromAnEditedStoreDeleteNothingUnsafe) {
  for (int i = 0; i < 10; ++i) AddPair(Stem(i), 24 * 100);
  // A negative file limit reads as 30: ten files stay.
  PurgeSendFolder(folder_, 3, -1, now_);
  PurgeSendFolder(folder_, 3, std::numeric_limits<std::int32_t>::min(), now_);
  EXPECT_EQ(Left().size(), 20u);
  // A day limit beyond the clock's range makes nothing old.
  PurgeSendFolder(folder_, std::numeric_limits<std::int32_t>::max(), 0, now_);
  EXPECT_EQ(Left().size(), 20u);
  // A negative day limit reads as 3: every file is old.
  PurgeSendFolder(folder_, -7, 0, now_);
  EXPECT_TRUE(Left().empty());
}

// Which files go, by what the folder holds: each row is a fresh folder purged with its limits.
TEST_F(SendFolder, WhichFilesGo) {
  struct File {
    const char* name;
    int ageHours;
  };
  struct Row {
    const char* what;
    std::vector<File> files;
    std::int32_t dayLimit;
    std::int32_t fileLimit;
    std::set<std::string> left;
  };
  constexpr int kOld = 24 * 4;
  const Row rows[] = {
      {"every companion shape goes with its design",
       {{"a.10o", kOld}, {"a.00o", kOld}, {"a.01o", 1}, {"a.0Zo", kOld}, {"a.00O", kOld}},
       3,
       0,
       {}},
      {"files only like a companion stay",
       {{"a.10o", kOld},
        {"a.10o.00o", kOld},
        {"a.0o", kOld},
        {"a.000o", kOld},
        {"a.00x", kOld},
        {"a.1Zo", kOld},
        {"a_00o", kOld},
        {"aa.00o", kOld},
        {".00o", kOld}},
       3,
       0,
       {"a.10o.00o", "a.0o", "a.000o", "a.00x", "a.1Zo", "a_00o", "aa.00o", ".00o"}},
      {"a control file without its design stays",
       {{"b.00o", kOld}, {"c.10o", kOld}},
       3,
       0,
       {"b.00o"}},
      {"an upper-case design extension is a design", {{"d.10O", kOld}, {"d.00o", kOld}}, 3, 0, {}},
      {"a kept design keeps its companions",
       {{"e.10o", 1}, {"e.00o", kOld}, {"f.10o", kOld}, {"f.00o", 1}},
       3,
       1,
       {"e.10o", "e.00o"}},
      {"the oldest go first, whatever their names",
       {{"z.10o", kOld + 3},
        {"z.00o", 1},
        {"y.10o", kOld + 2},
        {"x.10o", kOld + 1},
        {"x.00o", kOld}},
       3,
       1,
       {"x.10o", "x.00o"}},
      {"equal times go in name order, case aside",
       {{"B.10o", kOld}, {"a.10o", kOld}, {"C.10o", kOld}},
       3,
       1,
       {"C.10o"}},
      {"the file limit counts designs, not their companions",
       {{"k.10o", kOld + 1},
        {"k.00o", kOld},
        {"k.01o", kOld},
        {"l.10o", kOld},
        {"l.00o", kOld},
        {"l.01o", kOld}},
       3,
       1,
       {"l.10o", "l.00o", "l.01o"}},
      {"a file exactly at the cut-off is not old",
       {{"h.10o", 72}, {"h.00o", 72}},
       3,
       0,
       {"h.10o", "h.00o"}},
      {"no more design files than the limit: nothing goes",
       {{"i.10o", kOld}, {"i.00o", kOld}, {"j.10o", kOld}},
       3,
       2,
       {"i.10o", "i.00o", "j.10o"}},
  };
  for (const Row& row : rows) {
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    for (const File& f : row.files) Add(f.name, f.ageHours);
    PurgeSendFolder(folder_, row.dayLimit, row.fileLimit, now_);
    EXPECT_EQ(Left(), row.left) << row.what;
  }
}

// The purge at start on a thread of its own, in a folder as large as a busy shop's: what is left
// once it has been waited for.
TEST_F(SendFolder, BesideTheMainThreadTwelveThousandFilesLeaveTheNewestThirtyPairs) {
  FillSendFolder(folder_, 6000, 24 * 30);  // all older than three days
  TSendFolderPurge purge;
  purge.Start(folder_, 3, 30);
  purge.Wait();
  std::set<std::string> expected;
  for (int i = 6000 - 30; i < 6000; ++i) {
    expected.insert(SendFileStem(i) + ".10o");
    expected.insert(SendFileStem(i) + ".00o");
  }
  EXPECT_EQ(Left(), expected);
  purge.Wait();  // nothing runs: returns at once
}

TEST_F(SendFolder, ThePurgesOwnerWaitsForItAtItsEndAndASecondStartRunsAgain) {
  FillSendFolder(folder_, 40, 24 * 10);
  {
    TSendFolderPurge purge;
    purge.Start(folder_, 3, 35);
    purge.Start(folder_, 3, 30);
  }
  EXPECT_EQ(Left().size(), 60u);
}

TEST_F(SendFolder, AMissingFolderIsNoFailure) {
  PurgeSendFolder(folder_ / "missing", 0, 0, now_);
  PurgeSendFolder(fs::path(), 0, 0, now_);
  SUCCEED();
}

}  // namespace
