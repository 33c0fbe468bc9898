/*
 * Reads settings from the store as 32-bit integers or strings with a fallback, and writes both
 * kinds as strings, so a written integer is read back through the string branch of ReadIntegerDef.
 */
#include "hoopdesk/settings/myregistry.h"

#include <QVariant>
#include <limits>
#include <optional>

namespace {

// Strict: "9600" and "-1" read, "abc", "12abc", " 12", "0x10" and numbers beyond 32 bits do not.
std::optional<std::int32_t> ParseInt32(const QString& text) {
  qsizetype i = 0;
  const bool negative = text.startsWith(QLatin1Char('-'));
  if (negative) i = 1;
  // A lone "-" or empty text has no digits and gives nothing.
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
    // The limit is the maximum plus one so that "-2147483648" still parses: its magnitude passes
    // here and becomes the minimum once negated, while "2147483648" without a minus fails at the
    // check after the loop.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t TMyRegistry::ReadIntegerDef(const QString& name, std::int32_t def) const {
  const QVariant value = Value(name);
  if (value.typeId() == QMetaType::Int) return value.toInt();
  if (value.typeId() != QMetaType::QString) return def;
  return ParseInt32(value.toString()).value_or(def);
}

QString TMyRegistry::ReadStringDef(const QString& name, const QString& def) const {
  const QVariant value = Value(name);
  return value.typeId() == QMetaType::QString ? value.toString() : def;
}

void TMyRegistry::WriteInteger(const QString& name, std::int32_t value) {
  WriteValue(name, QString::number(value));
}

void TMyRegistry::WriteString(const QString& name, const QString& value) {
  WriteValue(name, value);
}
