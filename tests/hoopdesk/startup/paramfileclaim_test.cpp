// A second start adding to an unread "param.txt" while the running program may take it at any
// moment: whichever rename comes first wins, and no argument of either start is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "hoopdesk/startup/paramfile.h"
#include "hoopdesk/startup/paramfileclaim.h"
#include "platform/fileutil.h"
#include "scratchfolder.h"

namespace {

using TArgs = std::vector<std::string>;

enum class Step {
  Take,          // the running program reads the file
  Claim,         // the second start claims it
  Merge,         // ... and adds "/later.dst" to it
  MergeTooMany,  // ... and tries to add more than the count field holds
  Drop,          // ... and lets the claim go
};

struct InterleavingCase {
  const char* name;
  std::vector<Step> steps;
  bool claimed;
  std::vector<TArgs> takes;  // what each take opened
  friend void PrintTo(const InterleavingCase& c, std::ostream* os) { *os << c.name; }
};

class ClaimAndTake : public testing::TestWithParam<InterleavingCase> {
 protected:
  TScratchFolder scratch_;
  const std::filesystem::path& folder_ = scratch_.path();
  const std::filesystem::path path_ = folder_ / "param.txt";
};

TEST_P(ClaimAndTake, NoArgumentIsLost) {
  ASSERT_TRUE(TParamFile::Write(path_, {"/earlier.dst"}));
  std::optional<TParamFileClaim> claim;
  bool claimed = false;
  std::vector<TArgs> takes;
  std::string error;
  for (const Step step : GetParam().steps) {
    switch (step) {
      case Step::Take:
        takes.emplace_back();
        TParamFile::Read(path_, [&](const std::string& a) { takes.back().push_back(a); });
        break;
      case Step::Claim:
        claim = TParamFileClaim::Claim(path_, &error);
        claimed = claim.has_value();
        EXPECT_EQ(error, "") << "a file taken meanwhile is no error";
        break;
      case Step::Merge:
        ASSERT_TRUE(claim);
        EXPECT_EQ(claim->Merge({"/later.dst"}, &error), TParamFileClaim::TMerge::Merged) << error;
        break;
      case Step::MergeTooMany:
        ASSERT_TRUE(claim);
        EXPECT_EQ(claim->Merge(TArgs(TParamFile::kMaxArguments, "/x"), &error),
                  TParamFileClaim::TMerge::Failed);
        EXPECT_NE(error.find("no room"), std::string::npos) << error;
        break;
      case Step::Drop:
        claim.reset();
        break;
    }
  }
  EXPECT_EQ(claimed, GetParam().claimed);
  EXPECT_EQ(takes, GetParam().takes);
  claim.reset();
  EXPECT_TRUE(std::filesystem::is_empty(folder_)) << "a file left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClaimAndTake,
    testing::Values(
        // The take wins: the claim finds nothing and the second start writes a file of its own.
        InterleavingCase{
            "TakenBeforeTheClaim", {Step::Take, Step::Claim}, false, {{"/earlier.dst"}}},
        // The claim wins: the take in between finds nothing, the next one gets both starts'.
        InterleavingCase{"TakeWhileClaimed",
                         {Step::Claim, Step::Take, Step::Merge, Step::Take},
                         true,
                         {{}, {"/earlier.dst", "/later.dst"}}},
        InterleavingCase{"MergedBeforeTheTake",
                         {Step::Claim, Step::Merge, Step::Take, Step::Take},
                         true,
                         {{"/earlier.dst", "/later.dst"}, {}}},
        // A merge that cannot be done gives the earlier start's file back as it was.
        InterleavingCase{"NoRoomGivesTheFileBack",
                         {Step::Claim, Step::MergeTooMany, Step::Take, Step::Drop, Step::Take},
                         true,
                         {{}, {"/earlier.dst"}}},
        InterleavingCase{
            "DroppedUnmerged", {Step::Claim, Step::Drop, Step::Take}, true, {{"/earlier.dst"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be read holds nothing to open: the claim moves it aside for good, under a
// name of its own each time, and nothing is left at the file's name.
TEST(ParamFileClaim, AFileThatCannotBeReadIsSetAsideWhole) {
  TScratchFolder scratch;
  const std::filesystem::path path = scratch.path() / "param.txt";
  std::vector<std::filesystem::path> asides;
  for (int round = 0; round < 2; ++round) {
    std::ofstream(path) << "9";
    std::filesystem::resize_file(path, TParamFile::kMaxFileSize + 1);
    std::string error;
    std::optional<TParamFileClaim> claim = TParamFileClaim::Claim(path, &error);
    ASSERT_TRUE(claim) << error;
    EXPECT_EQ(claim->Merge({"/later.dst"}, &error), TParamFileClaim::TMerge::Unreadable);
    EXPECT_EQ(error, "cannot read the unread " + path.string() + ": File too large");
    const std::optional<std::filesystem::path> aside = claim->SetAside(&error);
    ASSERT_TRUE(aside) << error;
    claim.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(*aside), TParamFile::kMaxFileSize + 1);
    EXPECT_EQ(aside->filename().string().rfind("param.txt.left-", 0), 0u) << *aside;
    asides.push_back(*aside);
  }
  EXPECT_NE(asides[0], asides[1]);
}

// A start whose hand-over reached no program takes its own arguments out again: off the end of
// a file it added to, or the whole file it wrote alone. Arguments it did not add stay, and a file
// that does not end with its arguments is given back as it was.
TEST(ParamFileClaim, AStartTakesOnlyItsOwnArgumentsOutAgain) {
  const struct {
    const char* what;
    TArgs file;
    bool wroteAlone;
    bool out;
    std::optional<TArgs> left;  // the file afterwards, none when it has gone
  } cases[] = {
      {"added to an earlier start's",
       {"/earlier.dst", "/mine.dst"},
       false,
       true,
       TArgs{"/earlier.dst"}},
      {"added to a start's without arguments", {"/mine.dst"}, false, true, TArgs{}},
      {"written alone", {"/mine.dst"}, true, true, std::nullopt},
      {"ending with another's",
       {"/mine.dst", "/other.dst"},
       false,
       false,
       TArgs{"/mine.dst", "/other.dst"}},
  };
  for (const auto& c : cases) {
    TScratchFolder scratch;
    const std::filesystem::path path = scratch.path() / "param.txt";
    ASSERT_TRUE(TParamFile::Write(path, c.file));
    std::string error;
    std::optional<TParamFileClaim> claim = TParamFileClaim::Claim(path, &error);
    ASSERT_TRUE(claim) << error;
    const bool out = c.wroteAlone ? claim->Discard(&error) : claim->TakeOff({"/mine.dst"}, &error);
    EXPECT_EQ(out, c.out) << c.what << ": " << error;
    claim.reset();
    std::optional<TArgs> left;
    if (const auto bytes = platform::ReadFileBytes(path, TParamFile::kMaxFileSize))
      left = TParamFile::Decode(*bytes);
    EXPECT_EQ(left, c.left) << c.what;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.path()))
      ++files;
    EXPECT_EQ(files, c.left ? 1u : 0u) << c.what << ": a claimed file left behind";
  }
}

}  // namespace
