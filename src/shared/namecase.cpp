#include "shared/namecase.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace {

// Unicode's case mapping whatever locale the program runs in; none when the C library has no
// UTF-8 locale, and then only ASCII letters fold.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The code point of the valid UTF-8 sequence at the start of s and its length; length 0 when
// the bytes there are not one (a stray byte, a short, overlong or surrogate sequence).
struct TDecoded {
  char32_t code = 0;
  std::size_t length = 0;
};

TDecoded DecodeUtf8(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (s.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code = code << 6 | (byte(i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsAscii(std::string_view s) {
  for (const char c : s)
    if (static_cast<std::uint8_t>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string FoldNameCase(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  const locale_t locale = UnicodeLocale();
  for (std::size_t i = 0; i < name.size();) {
    if (static_cast<std::uint8_t>(name[i]) < 0x80) {
      out += AsciiUpper(name[i++]);
      continue;
    }
    const TDecoded d = DecodeUtf8(name.substr(i));
    if (d.length == 0) {
      out += name[i++];
      continue;
    }
    const auto upper = locale != locale_t{}
                           ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(d.code), locale))
                           : d.code;
    // A mapping outside Unicode, or onto what is not a character, is not taken.
    if (upper != d.code && upper <= 0x10FFFF && !(upper >= 0xD800 && upper <= 0xDFFF))
      AppendUtf8(out, upper);
    else
      out.append(name.substr(i, d.length));
    i += d.length;
  }
  return out;
}

bool FoldsTo(std::string_view name, std::string_view folded) {
  if (!IsAscii(name)) return FoldNameCase(name) == folded;
  if (name.size() != folded.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (AsciiUpper(name[i]) != folded[i]) return false;
  return true;
}
