// Whether a rewrite of the settings store kept the lines it had no business with.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <algorithm>
#include <functional>

namespace fuzz {

// The text's lines, split at every line break QSettings knows.
inline QByteArrayList StoreLines(QByteArray text) { return text.replace('\r', '\n').split('\n'); }

// Every line of `before` for which `mayHoldValue` is false is in `after`, in its order. Only a
// quote or a backslash before a line break lets a value run over several lines; with them the
// lines of a value are not known here, and the values are left to the check that they read back.
inline bool KeepsOtherLines(const QByteArray& before, const QByteArray& after,
                            const std::function<bool(const QByteArray& line)>& mayHoldValue) {
  if (before.contains('"') || before.contains("\\\n") || before.contains("\\\r")) return true;
  const QByteArrayList now = StoreLines(after);
  auto next = now.begin();
  for (const QByteArray& line : StoreLines(before)) {
    // A removed value takes its line break along, which splits into an empty line here.
    if (line.isEmpty() || mayHoldValue(line)) continue;
    next = std::find(next, now.end(), line);
    if (next == now.end()) return false;
    ++next;
  }
  return true;
}

}  // namespace fuzz
