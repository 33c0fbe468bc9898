#include "hoopdesk/sendfolder/purgesendfolder.h"

#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "hoopdesk/sendfolder/sendfolderexpiry.h"
#include "hoopdesk/settings/settingchecks.h"
#include "shared/stitchpath.h"

namespace fs = std::filesystem;

namespace {

// The regular files of the folder, by name; nothing when it cannot be listed.
std::vector<std::string> RegularFiles(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeEc;
    if (it->is_regular_file(typeEc)) names.push_back(it->path().filename().string());
  }
  return names;
}

// Design names less their extension (".10o" is 4 characters).
std::string_view Stem(std::string_view name) { return name.substr(0, name.size() - 4); }

// The folder's files by the stem a companion shares with its design, so that each design to
// delete looks only at its own: the purge's cost grows with the folder, not with its square.
// The views point into `files`.
using StemIndex = std::unordered_map<std::string_view, std::vector<std::string_view>>;
StemIndex FilesByStem(const std::vector<std::string>& files) {
  StemIndex index;
  for (const std::string& name : files)
    if (name.size() >= 4) index[Stem(name)].push_back(name);
  return index;
}

}  // namespace

void PurgeSendFolder(const fs::path& folder, std::int32_t dayLimit, std::int32_t fileLimit,
                     fs::file_time_type now) {
  const fs::file_time_type cutoff = ExpiryCutOff(now, CheckedExpireDays(dayLimit));
  const std::vector<std::string> files = RegularFiles(folder);

  std::vector<TSendFileEntry> designs;
  for (const std::string& name : files) {
    if (!IsNativeDesignName(name)) continue;
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(folder / name, ec);
    if (ec) continue;
    designs.push_back({name, time, time < cutoff});
  }

  const std::vector<std::string> expired =
      ExpiredSendFiles(std::move(designs), CheckedExpireFiles(fileLimit));
  if (expired.empty()) return;
  const StemIndex byStem = FilesByStem(files);
  for (const std::string& design : expired) {
    std::error_code ec;
    fs::remove(folder / design, ec);
    const auto sameStem = byStem.find(Stem(design));
    if (sameStem == byStem.end()) continue;
    for (const std::string_view name : sameStem->second)
      if (IsCompanionName(design, std::string(name))) fs::remove(folder / name, ec);
  }
}
