#include "platform/storetext.h"

#include <QStringView>
#include <algorithm>
#include <cctype>
#include <utility>

namespace platform {
namespace {

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// What QSettings skips before a line.
bool IsSpace(char c) { return IsBlank(c) || IsLineBreak(c); }
// What QSettings trims around names.
bool IsTrimmed(char c) { return IsSpace(c) || c == '\v' || c == '\f'; }

QByteArrayView Trimmed(QByteArrayView s) {
  while (!s.isEmpty() && IsTrimmed(s.front())) s = s.sliced(1);
  while (!s.isEmpty() && IsTrimmed(s.back())) s.chop(1);
  return s;
}

// One line as QSettings reads it: [start, end), the blanks and line breaks before it skipped;
// `end` is at the line break, at the ";" of a comment on the same line, or at the end of the
// text. A quoted part runs on over line breaks and a backslash takes the character after it.
struct TLine {
  qsizetype start = 0;
  qsizetype end = 0;
  qsizetype equals = -1;  // the first "=" outside quotes
};

// The next line from `pos` on; false when only blanks and comments remain.
bool NextLine(QByteArrayView text, qsizetype& pos, TLine& line) {
  const qsizetype size = text.size();
  qsizetype i = pos;
  while (i < size && IsSpace(text[i])) ++i;
  line = TLine{i, i, -1};
  bool quoted = false;
  while (i < size) {
    const char c = text[i];
    if (IsLineBreak(c) && !quoted) break;
    if (c == ';' && i == line.start) {
      // A comment line, and the blanks after it, belong to no line.
      while (i < size && !IsLineBreak(text[i])) ++i;
      while (i < size && IsSpace(text[i])) ++i;
      line.start = i;
      continue;
    }
    if (c == ';' && !quoted) break;
    ++i;
    if (c == '=' && !quoted && line.equals < 0) {
      line.equals = i - 1;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && i < size) {
      const char escaped = text[i++];
      // An escaped line break may be a two-character one.
      if (i < size && IsLineBreak(escaped) && IsLineBreak(text[i]) && text[i] != escaped) ++i;
    }
  }
  line.end = i;
  pos = i;
  return line.end > line.start;
}

// A key as QSettings names it: "\" stands for "/", "%XX" and "%UXXXX" for a character.
QString UnescapedKey(QByteArrayView raw) {
  const QString s = QString::fromUtf8(raw);
  QString key;
  for (qsizetype i = 0; i < s.size();) {
    if (s[i] == u'\\') {
      key += u'/';
      ++i;
      continue;
    }
    if (s[i] == u'%' && i + 1 < s.size()) {
      const bool wide = s[i + 1] == u'U';
      const qsizetype first = i + (wide ? 2 : 1);
      const qsizetype digits = wide ? 4 : 2;
      if (first + digits <= s.size()) {
        bool ok = false;
        const ushort code = QStringView(s).sliced(first, digits).toUShort(&ok, 16);
        if (ok) {
          key += QChar(code);
          i = first + digits;
          continue;
        }
      }
    }
    key += s[i++];
  }
  return key;
}

// A section of the text: the prefix QSettings gives its keys ("" for the top level,
// "Classes/" for "[Classes]") and where its header line ends (none for the lines before the
// first header).
struct TSection {
  QString prefix;
  std::optional<qsizetype> headerEnd;
};

struct TValueLine {
  QString key;  // the whole key, its section's prefix included
  std::size_t section;
  TLine line;
};

// The store's sections and value lines, each in the order of the text.
struct TStoreLines {
  std::vector<TSection> sections;
  std::vector<TValueLine> values;
};

// The key prefix of the section that the header's name opens.
QString SectionPrefix(QByteArrayView name) {
  const QByteArray lower = QByteArray(name.data(), name.size()).toLower();
  if (lower == "general") return {};
  // "[%General]" is how a group named "General" is written; it is taken as it stands.
  if (lower == "%general") return QString::fromUtf8(name.sliced(1)) + u'/';
  return UnescapedKey(name) + u'/';
}

TStoreLines ReadStoreLines(QByteArrayView text) {
  TStoreLines store;
  store.sections.push_back({});  // the lines before the first section
  qsizetype pos = text.startsWith(kUtf8Bom) ? kUtf8Bom.size() : 0;
  TLine line;
  while (NextLine(text, pos, line)) {
    const QByteArrayView body = text.sliced(line.start, line.end - line.start);
    if (body.front() == '[') {
      const qsizetype close = body.indexOf(']');
      const QByteArrayView name = Trimmed(body.sliced(1, (close < 0 ? body.size() : close) - 1));
      store.sections.push_back({SectionPrefix(name), line.end});
    } else if (line.equals >= 0) {
      const QString key = UnescapedKey(Trimmed(text.sliced(line.start, line.equals - line.start)));
      store.values.push_back({store.sections.back().prefix + key, store.sections.size() - 1, line});
    }
  }
  return store;
}

// Of the lines of one key (indexes into store.values), the one whose value QSettings keeps: it
// reads the sections in the order of their names, those of one name in the order of the text.
std::size_t LineRead(const TStoreLines& store, const std::vector<std::size_t>& lines) {
  return *std::max_element(lines.begin(), lines.end(), [&](std::size_t a, std::size_t b) {
    const QString& first = store.sections[store.values[a].section].prefix;
    const QString& second = store.sections[store.values[b].section].prefix;
    return first != second ? first < second : a < b;
  });
}

// Where the text's line that holds [start, end) begins (its leading blanks included) and ends
// (its comment and line break included).
qsizetype LineBegin(QByteArrayView text, qsizetype start) {
  while (start > 0 && IsBlank(text[start - 1])) --start;
  return start;
}

qsizetype LineEnd(QByteArrayView text, qsizetype end) {
  while (end < text.size() && !IsLineBreak(text[end])) ++end;
  if (end < text.size()) end += text.sliced(end).startsWith("\r\n") ? 2 : 1;
  return end;
}

QByteArray LineBreakOf(QByteArrayView text) {
  const qsizetype lf = text.indexOf('\n');
  return lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

struct TSplice {
  qsizetype from;
  qsizetype to;
  QByteArray text;
};

// The last change of each key, in the order the keys first appear.
std::vector<StoreChange> LastChanges(const std::vector<StoreChange>& changes) {
  std::vector<StoreChange> last;
  for (const StoreChange& change : changes) {
    const auto same = std::find_if(last.begin(), last.end(),
                                   [&](const StoreChange& c) { return c.key == change.key; });
    if (same == last.end())
      last.push_back(change);
    else
      same->value = change.value;
  }
  return last;
}

// A new key's section: the prefix of the sections it may go into, and the line that holds it
// there.
struct TPlace {
  QString prefix;
  QByteArray header;  // the header of a section added for it
  QByteArray line;    // without its line break
};

TPlace PlaceOf(const StoreChange& change) {
  const qsizetype slash = change.key.indexOf(u'/');
  if (slash < 0) return {{}, "[General]", EncodeStoreKey(change.key) + '=' + *change.value};
  const QString group = change.key.left(slash);
  QByteArray name = EncodeStoreKey(group);
  if (name.toLower() == "general") name.prepend('%');
  return {group + u'/', '[' + name + ']',
          EncodeStoreKey(change.key.mid(slash + 1)) + '=' + *change.value};
}

}  // namespace

QByteArray EncodeStoreValue(const QString& value) {
  // A leading "@" would announce a typed value.
  const QByteArray utf8 = (value.startsWith(u'@') ? u'@' + value : value).toUtf8();
  QByteArray out;
  bool quote = false;
  bool hexDigitEscaped = false;  // a numeric escape would take a hex digit that follows it
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (hexDigitEscaped && std::isxdigit(u)) {
      out += "\\x" + QByteArray::number(u, 16);
      continue;
    }
    hexDigitEscaped = false;
    switch (c) {
      case ';':
      case ',':
      case '=':
        quote = true;
        out += c;
        break;
      case '"':
      case '\\':
        out += '\\';
        out += c;
        break;
      case '\0':
        out += "\\0";
        hexDigitEscaped = true;
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += "\\x" + QByteArray::number(u, 16);
          hexDigitEscaped = true;
        } else {
          out += c;
        }
    }
  }
  if (quote || out.startsWith(' ') || out.endsWith(' ')) out = '"' + out + '"';
  return out;
}

QByteArray EncodeStoreKey(const QString& key) {
  QByteArray out;
  for (const QChar c : key) {
    const char16_t u = c.unicode();
    if (u == u'/') {
      out += '\\';
    } else if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
               u == u'_' || u == u'-' || u == u'.') {
      out += static_cast<char>(u);
    } else if (u <= 0xFF) {
      out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    } else {
      out += "%U" + QByteArray::number(u, 16).toUpper().rightJustified(4, '0');
    }
  }
  return out;
}

QByteArray ApplyStoreChanges(QByteArrayView text, const std::vector<StoreChange>& changes) {
  const TStoreLines store = ReadStoreLines(text);
  const QByteArray eol = LineBreakOf(text);
  std::vector<TSplice> splices;
  std::vector<bool> removed(store.values.size(), false);
  // Keys new to the text, by the section they go into, in the order of the changes.
  std::vector<std::pair<TPlace, QByteArray>> added;
  for (const StoreChange& change : LastChanges(changes)) {
    std::vector<std::size_t> lines;
    for (std::size_t i = 0; i < store.values.size(); ++i)
      if (store.values[i].key == change.key) lines.push_back(i);
    if (!change.value) {
      for (const std::size_t i : lines) {
        const TLine& line = store.values[i].line;
        splices.push_back({LineBegin(text, line.start), LineEnd(text, line.end), {}});
        removed[i] = true;
      }
    } else if (!lines.empty()) {
      // Only the line QSettings reads changes; the others stay as they are.
      const TLine& line = store.values[LineRead(store, lines)].line;
      // The blanks around the old value stay, so a comment after it keeps its place.
      qsizetype from = line.equals + 1;
      qsizetype to = line.end;
      while (to > from && IsBlank(text[to - 1])) --to;
      while (from < to && IsBlank(text[from])) ++from;
      splices.push_back({from, to, *change.value});
    } else {
      TPlace place = PlaceOf(change);
      const auto same = std::find_if(added.begin(), added.end(),
                                     [&](const auto& a) { return a.first.prefix == place.prefix; });
      if (same == added.end())
        added.emplace_back(place, place.line + eol);
      else
        same->second += place.line + eol;
    }
  }

  // Whether the text's last line lacks its line break, which what is added after it brings.
  bool open = !text.isEmpty() && !IsLineBreak(text.back());
  std::vector<std::pair<TPlace, QByteArray>> sections;
  for (auto& [place, lines] : added) {
    // After the last value of its sections that stays, else after the first of their headers,
    // else in a section of its own at the end.
    std::optional<qsizetype> at;
    for (std::size_t i = store.values.size(); i-- > 0 && !at;)
      if (!removed[i] && store.sections[store.values[i].section].prefix == place.prefix)
        at = LineEnd(text, store.values[i].line.end);
    for (std::size_t s = 0; s < store.sections.size() && !at; ++s)
      if (store.sections[s].headerEnd && store.sections[s].prefix == place.prefix)
        at = LineEnd(text, *store.sections[s].headerEnd);
    if (!at) {
      sections.emplace_back(place, lines);
      continue;
    }
    if (*at == text.size() && open) {
      lines.prepend(eol);
      open = false;
    }
    splices.push_back({*at, *at, lines});
  }
  QByteArray atEnd = open ? eol : QByteArray();
  for (const auto& [place, lines] : sections) {
    // A blank line before each new section, unless it is the first thing in the store.
    if (!text.isEmpty() || !atEnd.isEmpty()) atEnd += eol;
    atEnd += place.header + eol + lines;
  }
  if (!sections.empty()) splices.push_back({text.size(), text.size(), atEnd});

  // Stable: what goes at the end of the text goes there in the order it was planned.
  std::stable_sort(splices.begin(), splices.end(), [](const TSplice& a, const TSplice& b) {
    return std::pair(a.from, a.to) < std::pair(b.from, b.to);
  });
  QByteArray out;
  out.reserve(text.size() + 256);
  qsizetype copied = 0;
  for (const TSplice& splice : splices) {
    if (splice.from < copied) continue;  // never: the lines of different values are apart
    out += text.sliced(copied, splice.from - copied);
    out += splice.text;
    copied = splice.to;
  }
  out += text.sliced(copied);
  return out;
}

}  // namespace platform
