/*
 * Keeps sorted folder listings in a short recent-first list of slots keyed by device and inode.
 * Get and Relist stamp the folder, find its slot under the cache mutex, then list under the slot's
 * own mutex, so one thread lists a folder at a time. Put, Changed and Unwatch let a watching
 * caller hand in listings and drop them. A listing is kept only when the folder's times had
 * settled or the folder is watched.
 */
#include "shared/foldernames.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "shared/namecase.h"

FolderListing ListFolder(const std::filesystem::path& folder) {
  FolderListing out;
  std::error_code ec;
  // An error from opening or from stepping ends the loop and marks the listing incomplete; the
  // names read before it stay.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    out.names.push_back(it->path().filename().string());
  }
  out.complete = !ec;
  return out;
}

struct FolderNameCache::Slot {
  explicit Slot(const Stamp& s) : device(s.device), inode(s.inode) {}

  const dev_t device;
  const ino_t inode;
  std::mutex mutex;      // held while the folder is listed, and guards the four below
  Stamp stamp;           // the folder just before `names` was listed
  Names names;           // null when nothing is kept
  bool settled = false;  // `names` may be kept by the settle rule alone
  bool watched = false;  // a caller watches the folder and reports its changes
};

namespace {

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// In the order of the names' case-folded forms, names that fold alike byte-wise.
void SortByFoldedName(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  // Pairs sort by folded form first, then by the name itself, so names that fold alike fall in
  // byte-wise order.
  for (std::string& name : names) keyed.emplace_back(FoldNameCase(name), std::move(name));
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

std::size_t Bytes(const std::vector<std::string>& names) {
  std::size_t bytes = 0;
  // The string object counts too, so empty names still cost; with 32-byte string objects, "ab"
  // counts 34.
  for (const std::string& n : names) bytes += sizeof n + n.size();
  return bytes;
}

}  // namespace

FolderNameCache::FolderNameCache() : FolderNameCache(Options{}) {}

FolderNameCache::FolderNameCache(Options options) : options_(std::move(options)) {}

FolderNameCache::Lookup FolderNameCache::Get(const std::filesystem::path& folder) {
  return Fetch(folder, true);
}

FolderNameCache::Lookup FolderNameCache::Relist(const std::filesystem::path& folder) {
  return Fetch(folder, false);
}

FolderNameCache::Lookup FolderNameCache::List(const std::filesystem::path& folder,
                                              bool keepable) const {
  FolderListing listing = options_.lister(folder);
  // An incomplete listing, or one over maxBytes, is returned unsorted and never kept, whatever the
  // caller asked.
  keepable = keepable && listing.complete && Bytes(listing.names) <= options_.maxBytes;
  // Sorting pays only for a listing that is used again.
  if (keepable) SortByFoldedName(listing.names);
  return {std::make_shared<const std::vector<std::string>>(std::move(listing.names)), keepable,
          false};
}

std::optional<FolderNameCache::Stamp> FolderNameCache::StampOf(
    const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return Stamp{st.st_dev, st.st_ino, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

FolderNameCache::Lookup FolderNameCache::Fetch(const std::filesystem::path& folder, bool reuse) {
  // Read before the stat, so that the test for settled times errs towards not keeping.
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::optional<Stamp> stamp = StampOf(folder);
  if (!stamp) return List(folder, false);
  // With settle at 3 s, times last set 5 s before now are settled; set 1 s before, the listing is
  // kept only when the folder is watched.
  const bool settled = now - std::max(stamp->modified, stamp->changed) >= options_.settle.count();

  const std::shared_ptr<Slot> slot = SlotFor(*stamp);
  std::lock_guard lock(slot->mutex);
  // A kept listing serves only an exactly matching stamp; Relist skips this and always lists anew.
  if (reuse && slot->names && slot->stamp == *stamp) return {slot->names, true, true};
  Lookup fresh = List(folder, settled || slot->watched);
  slot->stamp = *stamp;
  // A listing that cannot be kept clears the slot, so an older one is not served later.
  slot->names = fresh.sorted ? fresh.names : nullptr;
  slot->settled = settled;
  return fresh;
}

void FolderNameCache::Put(const Stamp& before, std::vector<std::string> names) {
  if (Bytes(names) > options_.maxBytes) return;
  SortByFoldedName(names);
  const std::shared_ptr<Slot> slot = SlotFor(before);
  std::lock_guard lock(slot->mutex);
  slot->watched = true;
  slot->stamp = before;
  slot->names = std::make_shared<const std::vector<std::string>>(std::move(names));
  slot->settled = false;
}

void FolderNameCache::Changed(const std::filesystem::path& folder) {
  const std::optional<Stamp> stamp = StampOf(folder);
  if (!stamp) return;
  const std::shared_ptr<Slot> slot = SlotFor(*stamp);
  std::lock_guard lock(slot->mutex);
  slot->names = nullptr;
}

void FolderNameCache::Unwatch(const std::filesystem::path& folder) {
  const std::optional<Stamp> stamp = StampOf(folder);
  if (!stamp) return;
  const std::shared_ptr<Slot> slot = SlotFor(*stamp);
  std::lock_guard lock(slot->mutex);
  slot->watched = false;
  // A listing kept only because of the watch goes; one that passed the settle rule stays.
  if (!slot->settled) slot->names = nullptr;
}

std::shared_ptr<FolderNameCache::Slot> FolderNameCache::SlotFor(const Stamp& stamp) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(recent_.begin(), recent_.end(), [&](const auto& s) {
    return s->device == stamp.device && s->inode == stamp.inode;
  });
  if (it != recent_.end()) {
    // The found slot moves to the front and the ones before it shift back one, keeping the
    // recent-first order.
    std::rotate(recent_.begin(), it, it + 1);
    return recent_.front();
  }
  // A new slot goes first; with folders at 4, a fifth slot pushes out the least recently used one
  // at the back.
  auto slot = std::make_shared<Slot>(stamp);
  recent_.insert(recent_.begin(), slot);
  // A slot still in use by another thread lives on with it; only the reference goes.
  if (recent_.size() > options_.folders) recent_.resize(options_.folders);
  return slot;
}
