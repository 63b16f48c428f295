/*
 * Converts between code page 437 bytes and UTF-8 through one table, kCp437ToUnicode. Towards UTF-8
 * the byte is the table index; the other way, code points are decoded one by one and the table is
 * searched for those outside printable ASCII. A single failure discards the whole result.
 */
#include "host/cp437_text.h"

#include "host/cp437.h"

namespace corvane {

namespace {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 gives 0xC3 0xA9: its upper bits are 3, its low six bits 0x29.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The next code point of text at i (advancing i), or nothing for broken UTF-8.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i) {
  unsigned char lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  // A continuation byte cannot lead and gets -1. Otherwise extra counts the bytes to follow, and
  // the mask below keeps 5, 4 or 3 bits of lead.
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead > 0xF4) return std::nullopt;
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size()) return std::nullopt;
    unsigned char c = static_cast<unsigned char>(text[i++]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (c & 0x3F);
  }
  return cp;
}

}  // namespace

std::string Cp437ToUtf8(unsigned char c) {
  std::string out;
  AppendUtf8(out, c == 0 ? U' ' : kCp437ToUnicode[c]);
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::optional<char32_t> cp = NextCodePoint(text, i);
    if (!cp) return std::nullopt;
    if (*cp >= 0x20 && *cp < 0x7F) {
      out += static_cast<char>(*cp);
      continue;
    }
    int found = -1;
    // Starting at 128 keeps control characters, and symbols the table holds only at lower codes,
    // from matching.
    for (int c = 128; c < 256 && found < 0; ++c)
      if (kCp437ToUnicode[c] == *cp) found = c;
    if (found < 0) return std::nullopt;
    out += static_cast<char>(found);
  }
  return out;
}

}  // namespace corvane
