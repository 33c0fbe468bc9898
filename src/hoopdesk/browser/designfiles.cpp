#include "hoopdesk/browser/designfiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QCollator>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string_view>

#include "hoopdesk/controls/filenametext.h"
#include "shared/foldernames.h"
#include "shared/namecase.h"

namespace {

// Names in the collator's order without regard to case; equal names in the folder's order.
class TNameOrder {
 public:
  TNameOrder() { collator_.setCaseSensitivity(Qt::CaseInsensitive); }
  template <typename Entry>
  bool operator()(const Entry& a, const Entry& b) const {
    const int order = collator_.compare(a.text, b.text);
    return order != 0 ? order < 0 : a.seen < b.seen;
  }

 private:
  QCollator collator_;
};

// Every entry but a folder or a link to one; the type comes with the entry on most file
// systems, so only links and entries of unknown type are looked up.
bool ListsAsFile(int folder, const dirent& entry) {
  if (entry.d_type == DT_DIR) return false;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return true;
  struct stat target {};
  // A link that leads nowhere is listed, and reported when its picture cannot be read.
  return ::fstatat(folder, entry.d_name, &target, 0) != 0 || !S_ISDIR(target.st_mode);
}

constexpr std::array<std::string_view, 4> kExtensions = {".10o", ".dsb", ".dst", ".dsz"};
constexpr std::size_t kExtensionLength = 4;

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ASCII letters compared without regard to case.
bool SameExtension(std::string_view tail, std::string_view extension) {
  return std::equal(
      tail.begin(), tail.end(), extension.begin(), extension.end(),
      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

int DesignFileGroup(std::string_view name) {
  if (name.size() <= kExtensionLength) return -1;
  std::string folded;
  std::string_view tail = name.substr(name.size() - kExtensionLength);
  if (!IsAscii(tail)) {
    // A letter beyond ASCII may fold to one of an extension's ("\u017F" to "S"). Four
    // characters take at most 16 bytes; a sequence cut at the front stays as its bytes.
    constexpr std::size_t kTail = 4 * kExtensionLength;
    const bool whole = name.size() <= kTail;
    folded = FoldNameCase(whole ? name : name.substr(name.size() - kTail));
    if (whole && folded.size() <= kExtensionLength) return -1;  // nothing before the extension
    tail = std::string_view(folded).substr(folded.size() - kExtensionLength);
  }
  for (std::size_t g = 0; g < kExtensions.size(); ++g) {
    if (SameExtension(tail, kExtensions[g])) return static_cast<int>(g);
  }
  return -1;
}

int FindDesignFile(const TDesignFileNames& names, std::string_view name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

TDesignFileNames ReadDesignFiles(const QString& folder, std::ptrdiff_t sorted,
                                 TDesignFileSort& rest, FolderNameCache* watched) {
  using TEntry = TDesignFileSort::TEntry;
  rest.rest_.clear();
  std::array<std::vector<TEntry>, 4> groups;
  const std::string path = FileNameBytes(folder);
  // Taken before the listing, so a change while it is read makes the stamp stale.
  const auto stamp = watched != nullptr ? FolderNameCache::StampOf(path) : std::nullopt;
  std::vector<std::string> all;
  bool complete = false;
  {
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) return {};
    int seen = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) {
        complete = errno == 0;
        break;
      }
      const std::string_view entryName(entry->d_name);
      if (stamp && entryName != "." && entryName != "..") all.emplace_back(entryName);
      if (entry->d_name[0] == '.') continue;
      const int g = DesignFileGroup(entryName);
      if (g < 0 || !ListsAsFile(::dirfd(dir.get()), *entry)) continue;
      groups[static_cast<std::size_t>(g)].push_back(
          {std::string(entryName), FileNameText(entryName), seen++});
    }
  }
  if (stamp && complete) watched->Put(*stamp, std::move(all));
  const TNameOrder order;
  TDesignFileNames list;
  for (std::vector<TEntry>& group : groups) {
    // The group's share of the leading names is sorted now, the rest once they are wanted.
    const auto now = std::clamp<std::ptrdiff_t>(sorted - static_cast<std::ptrdiff_t>(list.size()),
                                                0, static_cast<std::ptrdiff_t>(group.size()));
    if (now > 0) std::partial_sort(group.begin(), group.begin() + now, group.end(), order);
    const std::size_t start = list.size();
    for (const TEntry& entry : group) list.push_back(entry.name);
    if (now < static_cast<std::ptrdiff_t>(group.size()) - 1) {
      rest.rest_.push_back({start + static_cast<std::size_t>(now),
                            std::vector<TEntry>(std::make_move_iterator(group.begin() + now),
                                                std::make_move_iterator(group.end()))});
    }
  }
  return list;
}

void TDesignFileSort::Finish(TDesignFileNames& names) {
  const TNameOrder order;
  for (TRest& part : rest_) {
    const std::size_t count = part.entries.size();
    if (part.at + count > names.size()) continue;  // not the list it was made with
    std::sort(part.entries.begin(), part.entries.end(), order);
    for (std::size_t i = 0; i < count; ++i) names[part.at + i] = std::move(part.entries[i].name);
  }
  rest_.clear();
}

TDesignFileNames ListDesignFiles(const QString& folder) {
  TDesignFileSort rest;
  TDesignFileNames names = ReadDesignFiles(folder, 0, rest);
  rest.Finish(names);
  return names;
}
