// Any bytes a folder can give as a file name. The browser's group of the name reads nothing
// outside it and is the group of the whole name folded, although only the name's tail is
// folded. Its text is whole UTF-16, and a text without replacement characters is the name's own
// bytes: nothing of a name is changed or dropped without showing.
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hoopdesk/browser/designfiles.h"
#include "hoopdesk/controls/filenametext.h"
#include "shared/namecase.h"

namespace {

// The group by the whole name folded, the plain way.
int WholeNameGroup(std::string_view name) {
  constexpr std::array<std::string_view, 4> kFolded = {".10O", ".DSB", ".DST", ".DSZ"};
  const std::string folded = FoldNameCase(name);
  if (folded.size() <= 4) return -1;
  for (std::size_t g = 0; g < kFolded.size(); ++g)
    if (folded.ends_with(kFolded[g])) return static_cast<int>(g);
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  if (DesignFileGroup(name) != WholeNameGroup(name)) std::abort();
  const QString text = FileNameText(name);
  const QByteArray utf8 = text.toUtf8();
  if (QString::fromUtf8(utf8) != text) std::abort();
  if (!text.contains(QChar(0xFFFD)) &&
      std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())) != name)
    std::abort();
  return 0;
}
