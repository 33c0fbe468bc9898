/*
 * Holds an unread hand-over file by renaming it to a name private to this process, so a competing
 * take of the original name finds nothing while the claim lasts. A successful Merge or TakeOff
 * writes a new file under the original name and deletes the held copy, Discard deletes it and
 * SetAside moves it away; each then clears claimed_. Otherwise the destructor or a move assignment
 * renames the held copy back unchanged.
 */
#include "hoopdesk/startup/paramfileclaim.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "hoopdesk/startup/paramfile.h"
#include "platform/fileutil.h"
#include "platform/lasterror.h"

namespace {

std::string Reason(const std::string& what, const std::filesystem::path& path, int code) {
  return what + " " + path.string() + ": " + platform::SystemErrorText(code);
}

}  // namespace

std::optional<TParamFileClaim> TParamFileClaim::Claim(const std::filesystem::path& path,
                                                      std::string* error) {
  // Cleared first, so a caller can tell a vanished file (empty error) from a real failure.
  error->clear();
  const std::filesystem::path claimed = TParamFile::PrivateName(path, "claim");
  // The rename itself is the claim: if the file was taken meanwhile it fails with ENOENT, so there
  // is no gap between looking and holding.
  if (::rename(path.c_str(), claimed.c_str()) != 0) {
    if (errno != ENOENT) *error = Reason("cannot claim the unread", path, errno);
    return std::nullopt;
  }
  return TParamFileClaim(path, claimed);
}

TParamFileClaim::TParamFileClaim(std::filesystem::path path, std::filesystem::path claimed)
    : path_(std::move(path)), claimed_(std::move(claimed)) {}

// Emptying other's claimed_ keeps the moved-from object from putting the file back a second time.
TParamFileClaim::TParamFileClaim(TParamFileClaim&& other) noexcept
    : path_(std::move(other.path_)), claimed_(std::exchange(other.claimed_, {})) {}

TParamFileClaim& TParamFileClaim::operator=(TParamFileClaim&& other) noexcept {
  if (this != &other) {
    // The file held so far goes back before this claim takes over other's.
    GiveBack();
    path_ = std::move(other.path_);
    claimed_ = std::exchange(other.claimed_, {});
  }
  return *this;
}

TParamFileClaim::~TParamFileClaim() { GiveBack(); }

void TParamFileClaim::GiveBack() {
  if (!claimed_.empty()) TParamFile::PutBack(claimed_, path_);
  claimed_.clear();
}

TParamFileClaim::TMerge TParamFileClaim::Merge(const std::vector<std::string>& args,
                                               std::string* error) {
  const auto data = platform::ReadFileBytes(claimed_, TParamFile::kMaxFileSize);
  if (!data) {
    *error = Reason("cannot read the unread", path_, platform::GetLastError());
    return TMerge::Unreadable;
  }
  std::vector<std::string> merged = TParamFile::Decode(*data);
  merged.insert(merged.end(), args.begin(), args.end());
  // The limit applies to the merged count: [a,b] plus [c] gives [a,b,c]. On Failed the claim still
  // holds the untouched copy, so it goes back as it was.
  if (merged.size() > TParamFile::kMaxArguments) {
    *error = "the unread " + path_.string() + " has no room for " + std::to_string(args.size()) +
             " more arguments";
    return TMerge::Failed;
  }
  if (!TParamFile::Write(path_, merged)) {
    *error = Reason("cannot write", path_, platform::GetLastError());
    return TMerge::Failed;
  }
  // Only after the write succeeded is the held copy dropped; clearing claimed_ keeps GiveBack from
  // putting the old copy back.
  platform::RemoveFile(claimed_);
  claimed_.clear();
  return TMerge::Merged;
}

bool TParamFileClaim::TakeOff(const std::vector<std::string>& args, std::string* error) {
  const auto data = platform::ReadFileBytes(claimed_, TParamFile::kMaxFileSize);
  if (!data) {
    *error = Reason("cannot read the unread", path_, platform::GetLastError());
    return false;
  }
  std::vector<std::string> held = TParamFile::Decode(*data);
  // The size test runs first so end() - size() never points before begin(). Example: held [a,b,c]
  // and args [b,c] leave [a].
  if (held.size() < args.size() ||
      !std::equal(args.begin(), args.end(), held.end() - args.size())) {
    *error = "the unread " + path_.string() + " no longer ends with this start's arguments";
    return false;
  }
  held.resize(held.size() - args.size());
  if (!TParamFile::Write(path_, held)) {
    *error = Reason("cannot write", path_, platform::GetLastError());
    return false;
  }
  platform::RemoveFile(claimed_);
  claimed_.clear();
  return true;
}

bool TParamFileClaim::Discard(std::string* error) {
  // On failure claimed_ stays set, so the file goes back when the claim ends.
  if (!platform::RemoveFile(claimed_)) {
    *error = Reason("cannot delete", claimed_, platform::GetLastError());
    return false;
  }
  claimed_.clear();
  return true;
}

std::optional<std::filesystem::path> TParamFileClaim::SetAside(std::string* error) {
  std::optional<std::filesystem::path> aside = TParamFile::SetAside(claimed_, path_);
  if (!aside) {
    *error = Reason("cannot set aside the unread", path_, platform::GetLastError());
    return std::nullopt;
  }
  claimed_.clear();
  return aside;
}
