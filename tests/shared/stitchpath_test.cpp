/*
 * Tests FindSiblingFile, which takes a path and an extension and gives the path beside it made of
 * the base name and that extension, spelled as a file in the folder spells it when the exact
 * spelling is missing. The fixture makes one folder per case under the temporary folder and checks
 * that every answer stays in that folder. Each naming case runs once with the plain lookup and
 * twice through a FolderNameCache with no settle time, the second time on the kept listing. Other
 * tests change a folder between lookups, lock a folder against listing, and feed the cache a
 * listing that names a file that is gone.
 */
#include "shared/stitchpath.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../platform/tempdir.h"
#include "shared/foldernames.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::nanoseconds;

// Lets folder permissions stop the calling thread even when it runs as root, which otherwise
// reads every folder.
class PermissionsApply {
 public:
  // Reads the calling thread's capability sets into saved_ (pid 0 in the header names the calling
  // thread), then sets them again without the two capabilities that let a process list or search
  // any folder whatever its mode.
  PermissionsApply() {
    ::syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    // Only the effective set of the first word, which holds capabilities 0 to 31, is lowered; the
    // permitted set is kept, so the destructor can raise them again.
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ::syscall(SYS_capset, &header_, lowered);
  }
  PermissionsApply(const PermissionsApply&) = delete;
  PermissionsApply& operator=(const PermissionsApply&) = delete;
  // Puts back the sets read in the constructor, so later tests run with the thread's full rights.
  ~PermissionsApply() { ::syscall(SYS_capset, &header_, saved_); }

 private:
  // Version 3 of the header pairs with two data words, which is why saved_ holds two.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

class SiblingLookup : public TempDirTest {
 protected:
  // A folder of its own for a case, holding the given files (a name ending in "@" becomes a
  // symbolic link to nowhere under the name without it).
  fs::path Folder(const std::string& name, const std::vector<std::string>& files) const {
    const fs::path folder = dir_ / name;
    fs::create_directories(folder);
    for (const std::string& f : files) {
      // For example "STAR.00o@" makes a link named "STAR.00o" whose target never exists, so the
      // name is listed but the file cannot be opened.
      if (f.ends_with('@'))
        fs::create_symlink(folder / "nowhere", folder / f.substr(0, f.size() - 1));
      else
        std::ofstream{folder / f};
    }
    return folder;
  }

  // What the lookup gives, as a name in the folder.
  static std::string Found(const fs::path& folder, const std::string& name, const char* ext,
                           FolderNameCache* cache = nullptr) {
    const std::string path = (folder / name).string();
    const std::string found =
        cache ? FindSiblingFile(path, ext, *cache) : FindSiblingFile(path, ext);
    // Every answer, found or not, must lie in the folder asked about; the cases then compare only
    // the file name.
    EXPECT_EQ(fs::path(found).parent_path(), folder) << found;
    return fs::path(found).filename().string();
  }
};

// Each case gives the files, the name passed, the extension asked for and the file name expected;
// when nothing matches, as in "no candidate", the base name with the extension as passed comes
// back, here rose.00o.
TEST_F(SiblingLookup, FindsTheNameThatDiffersOnlyInTheCaseOfItsExtension) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    const char* name;
    const char* ext;
    const char* found;
  } const cases[] = {
      {"exact name", {"rose.10o", "rose.00o"}, "rose.10o", ".00o", "rose.00o"},
      {"other case", {"STAR.10O", "STAR.00O"}, "STAR.10O", ".00o", "STAR.00O"},
      {"other case, native", {"STAR.10O", "STAR.00O"}, "STAR.00O", ".10o", "STAR.10O"},
      {"exact name beside other case", {"STAR.00O", "STAR.00o"}, "STAR.dst", ".00o", "STAR.00o"},
      {"exact name dangling: smallest spelling",
       {"STAR.00o@", "STAR.00O"},
       "STAR.dst",
       ".00o",
       "STAR.00O"},
      {"several spellings: smallest",
       {"star.aB", "star.Ab", "star.AB"},
       "star.dst",
       ".ab",
       "star.AB"},
      {"base name in other case", {"rose.00o"}, "ROSE.10O", ".00o", "rose.00o"},
      {"base name in other case, native", {"rose.10o", "rose.00o"}, "ROSE.00O", ".10o", "rose.10o"},
      {"mixed case of base name and extension", {"Rose.00O"}, "rOSE.dst", ".00o", "Rose.00O"},
      {"several base names: the exact one first",
       {"ROSE.00o", "Rose.00o", "rose.00O"},
       "rose.dst",
       ".00o",
       "rose.00O"},
      {"several base names, none exact: smallest",
       {"rOSE.00o", "Rose.00O", "ROSE.00o"},
       "rose.dst",
       ".00o",
       "ROSE.00o"},
      {"letters beyond ASCII", {"CAFÉ Ωmega.00o"}, "café ωmega.dst", ".00o", "CAFÉ Ωmega.00o"},
      {"bytes that are not UTF-8 match only themselves",
       {"caf\xC9.00o", "CAF\xE9.00o"},
       "caf\xE9.dst",
       ".00o",
       "CAF\xE9.00o"},
      {"a longer or shorter base name is no match",
       {"roses.00o", "ros.00o", "ROSE.00.00o"},
       "ROSE.dst",
       ".00o",
       "ROSE.00o"},
      {"no candidate", {"rose.dst", "rose.10o"}, "rose.dst", ".00o", "rose.00o"},
      {"neighbours of the name",
       {"rose 2.00O", "rose.00Ox", "rose.00", "rosebud.00O", "rose.00O", "Rose.00O"},
       "rose.dst",
       ".00o",
       "rose.00O"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is named after the case text, so no case sees another's files.
    const fs::path folder = Folder(c.what, c.files);
    // The program's lookup, on a folder that has just changed: its listing is read once.
    EXPECT_EQ(Found(folder, c.name, c.ext), c.found);
    // Kept listings: the first lookup lists and keeps, the second uses what was kept.
    FolderNameCache kept({.settle = nanoseconds(0)});
    // A settle time of zero lets the listing be kept at once, although the folder was just made;
    // the second lookup below must then give the same answer from the kept listing.
    EXPECT_EQ(Found(folder, c.name, c.ext, &kept), c.found);
    EXPECT_EQ(Found(folder, c.name, c.ext, &kept), c.found);
  }
}

// Each folder also holds STAR.dst and other.dst; a lookup before the change must give `before`,
// and both lookups after it must give `after`, so a listing kept across the change would show as a
// wrong answer.
TEST_F(SiblingLookup, SeesTheFolderChangeBetweenTwoLookups) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::function<void(const fs::path&)> change;
    const char* before;
    const char* after;
  };
  // Builds a change that renames one file in whatever folder it is given.
  const auto rename = [](const char* from, const char* to) {
    return [=](const fs::path& f) { fs::rename(f / from, f / to); };
  };
  const Case cases[] = {
      {"file added",
       {},
       [](const fs::path& f) { std::ofstream{f / "STAR.00O"}; },
       "STAR.00o",
       "STAR.00O"},
      {"file removed",
       {"STAR.00O"},
       [](const fs::path& f) { fs::remove(f / "STAR.00O"); },
       "STAR.00O",
       "STAR.00o"},
      {"renamed to other case",
       {"STAR.00o"},
       rename("STAR.00o", "STAR.00O"),
       "STAR.00o",
       "STAR.00O"},
      {"renamed to the exact name",
       {"STAR.00O"},
       rename("STAR.00O", "STAR.00o"),
       "STAR.00O",
       "STAR.00o"},
      {"base name renamed to other case",
       {"STAR.00O"},
       rename("STAR.00O", "star.00O"),
       "STAR.00O",
       "star.00O"},
      {"renamed to another name",
       {"STAR.00O"},
       rename("STAR.00O", "STARS.00O"),
       "STAR.00O",
       "STAR.00o"},
  };
  std::vector<fs::path> folders;
  // All folders are made before the one sleep below, so every one of them has settled by the time
  // the lookups begin.
  for (const Case& c : cases) folders.push_back(Folder(c.what, {"STAR.dst", "other.dst"}));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    for (const std::string& f : cases[i].files) std::ofstream{folders[i] / f};
  // Folders that have sat still long enough for the program's lookups to keep their listings.
  std::this_thread::sleep_for(FolderNameCache::kDefaultSettle + std::chrono::milliseconds(100));

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    // Another design's lookup lists the folder first, so the next lookups can use that.
    EXPECT_EQ(Found(folders[i], "other.dst", ".00o"), "other.00o");
    // Before the change; for example in "file added" no .00o file exists yet, so the exact
    // spelling STAR.00o comes back.
    EXPECT_EQ(Found(folders[i], "STAR.dst", ".00o"), cases[i].before);
    cases[i].change(folders[i]);
    // After the change; "file added" must now find STAR.00O, which a listing kept from before the
    // change would miss.
    EXPECT_EQ(Found(folders[i], "STAR.dst", ".00o"), cases[i].after);
    EXPECT_EQ(Found(folders[i], "STAR.dst", ".00o"), cases[i].after);
  }
}

TEST_F(SiblingLookup, FolderThatCannotBeListedGivesTheExactName) {
  const fs::path folder = Folder("locked", {"STAR.dst", "STAR.00O"});
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);  // its files can be opened, its names not read
  {
    // Without this, a test run as root would list the folder anyway and find STAR.00O.
    PermissionsApply permissions;
    // With the names unreadable, the extension is only appended to the base name, as passed.
    EXPECT_EQ(Found(folder, "STAR.dst", ".00o"), "STAR.00o");
  }
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  // The same folder, listable again, gives the real spelling, so the earlier failure was not kept.
  EXPECT_EQ(Found(folder, "STAR.dst", ".00o"), "STAR.00O") << "listed once it can be";

  // A path whose folder is a regular file, and one whose folder does not exist, both give the base
  // name plus the extension as passed.
  const fs::path file = Folder("plain", {"design.dst"}) / "design.dst";
  EXPECT_EQ(FindSiblingFile((file / "STAR.dst").string(), ".00o"), (file / "STAR.00o").string());
  EXPECT_EQ(FindSiblingFile((dir_ / "gone" / "STAR.dst").string(), ".00o"),
            (dir_ / "gone" / "STAR.00o").string());
}

TEST_F(SiblingLookup, KeptListingThatNamesAGoneFileIsNotBelieved) {
  const fs::path folder = Folder("stale", {"STAR.dst"});
  // The first listing still shows a file that has gone since, as a change the folder's times
  // did not show would leave it.
  int listings = 0;
  // The lister counts its calls and adds, to the first listing only, a name that no file has.
  FolderNameCache cache({.settle = nanoseconds(0), .lister = [&](const fs::path& f) {
                           FolderListing l = ListFolder(f);
                           if (listings++ == 0) l.names.push_back("STAR.00O");
                           return l;
                         }});
  // The first lookup trusts the listing and names the file that does not exist.
  EXPECT_EQ(Found(folder, "STAR.dst", ".00o", &cache), "STAR.00O") << "as the listing said";
  // That answer is not kept: the cache lists the folder again (the second listing) and gives the
  // exact spelling.
  EXPECT_EQ(Found(folder, "STAR.dst", ".00o", &cache), "STAR.00o");
  EXPECT_EQ(listings, 2);
  // A third lookup is answered from the fresh listing without listing again.
  EXPECT_EQ(Found(folder, "STAR.dst", ".00o", &cache), "STAR.00o");
  EXPECT_EQ(listings, 2);
}

}  // namespace
