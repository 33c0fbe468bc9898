// The settings store's text, changed in place. Both programs read the store with QSettings, so
// the text is read here by the same rules: a line may run on inside double quotes or after a
// backslash, ";" starts a comment, "[name]" opens a section whose name prefixes the keys in it,
// a "[General]" section (in any case) and the lines before the first section hold the top-level
// values, and of several lines of one key the one QSettings reads last counts (sections sorted
// by name, lines in the order of the text). Changes touch only the lines of the values they
// change; every other byte, including lines that QSettings cannot parse and the sections of
// other values, stays as it was.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace platform {

// One change of a value: its key as QSettings names it ("CurrentDir",
// "Classes/PelService.PelSrv/LocalServer"), its new text (as EncodeStoreValue gives it), or
// none to remove it.
struct StoreChange {
  QString key;
  std::optional<QByteArray> value;
};

// The text of a value line that QSettings reads back as exactly this string: quoted when it
// holds ";", "," or "=" or begins or ends with a blank, with escapes for quotes, backslashes and
// control characters, and "@" doubled at its start.
QByteArray EncodeStoreValue(const QString& value);

// A key, or a section name, as QSettings writes it: "/" as "\", other characters than letters,
// digits, "_", "-" and "." as "%XX" or "%UXXXX".
QByteArray EncodeStoreKey(const QString& key);

// The text with the changes made, in order. A changed value replaces the value of the line that
// QSettings reads; a new one goes after the last value of its section (the top level for a key
// without "/", else the section named by the key's first part), or into that section added at
// the end; a removed one loses every one of its lines.
QByteArray ApplyStoreChanges(QByteArrayView text, const std::vector<StoreChange>& changes);

}  // namespace platform
