/*
 * Builds the keys that thumbnails are cached by. StampOf reads a file's modification time and
 * size, PaletteColours flattens the palette, and ThumbnailKeyFor combines these with the path and
 * size. qHash mixes only some of the fields that operator== compares, so keys that are equal still
 * hash alike.
 */
#include "hoopdesk/browser/thumbnailkey.h"

#include <QHashFunctions>
#include <filesystem>
#include <system_error>
#include <utility>

#include "shared/colorinfo.h"
#include "shared/stitchpath.h"

TFileStamp StampOf(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path p(path);
  std::error_code ec;
  // A folder or a missing path gives the all-zero stamp with `exists` false, so ThumbnailKeyFor
  // gives no key for it.
  if (!fs::is_regular_file(p, ec)) return {};
  const auto modified = fs::last_write_time(p, ec);
  if (ec) return {};
  const auto length = fs::file_size(p, ec);
  // Any step that fails gives the empty stamp, never a partly filled one.
  if (ec) return {};
  return {static_cast<std::int64_t>(
              std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch())
                  .count()),
          static_cast<std::int64_t>(length), true};
}

std::size_t qHash(const TThumbnailKey& key, std::size_t seed) {
  const auto bytes = [](const std::string& s) {
    return QByteArrayView(s.data(), static_cast<qsizetype>(s.size()));
  };
  return qHashMulti(seed, bytes(key.path), key.size.width(), key.size.height(), key.design.modified,
                    key.design.length, key.control.modified, key.control.length, key.colours);
}

QByteArray PaletteColours(const TColorInfo& palette) {
  QByteArray out;
  out.reserve(palette.GetCount() * 4);
  for (int i = 0; i < palette.GetCount(); ++i) {
    const COLORREF c = palette.GetColor(i);
    // Four bytes per colour, lowest byte first: 0x00FF8040 gives 40 80 FF 00.
    for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((c >> shift) & 0xFF));
  }
  return out;
}

std::optional<TThumbnailKey> ThumbnailKeyFor(const std::string& path, QSize size,
                                             const QByteArray& colours) {
  const TFileStamp design = StampOf(path);
  if (!design.exists) return std::nullopt;
  // The same lookup the loader makes, so the key names the control file that is read.
  std::string control = FindSiblingFile(path, ".00o");
  // A missing control file still gives a key, with an empty stamp; once the file appears, its
  // stamp and so the key change.
  const TFileStamp controlStamp = StampOf(control);
  return TThumbnailKey{path, size, design, std::move(control), controlStamp, colours};
}
