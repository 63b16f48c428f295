/*
 * Turns the bytes of a PSF font into 16-row bitmaps indexed by code page 437 code. ReadHeader
 * reduces both header versions to one Layout and rejects unsuitable fonts, so ReadTable can find
 * the Unicode table directly after the glyphs. ReadPsfFont then goes from each code to its Unicode
 * value, to a glyph number, to that glyph's rows.
 */
#include "psf_font.h"

#include <map>

#include "../src/host/cp437.h"

namespace corvane {

namespace {

constexpr std::size_t kHeight = 16;

// Decodes one UTF-8 sequence at p (PSF2 Unicode tables are UTF-8).
char32_t Utf8(const unsigned char*& p, const unsigned char* end) {
  char32_t c = *p++;
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  // Keeps only the payload bits of the lead byte: for 0xE2, more is 2 and the mask 0x0F leaves 2.
  if (more) c &= (0x3F >> more);
  while (more-- > 0 && p < end) c = (c << 6) | (*p++ & 0x3F);
  return c;
}

struct Layout {
  std::size_t glyphCount = 0, charSize = 0, height = 0, offset = 0;
  bool psf2 = false;
};

Layout ReadHeader(const std::vector<unsigned char>& d) {
  Layout l;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {  // PSF1
    l.glyphCount = (d[2] & 0x01) ? 512 : 256;
    l.charSize = l.height = d[3];
    l.offset = 4;
    if (!(d[2] & 0x02)) throw FontError("the font has no Unicode table");
  } else if (d.size() >= 32 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) {
    // Little-endian: bytes 00 02 00 00 give 512. Each byte is widened before its shift.
    auto u32 = [&](std::size_t at) {
      return std::size_t(d[at]) | std::size_t(d[at + 1]) << 8 | std::size_t(d[at + 2]) << 16 |
             std::size_t(d[at + 3]) << 24;
    };
    l.psf2 = true;
    l.offset = u32(8);
    if (!(u32(12) & 1)) throw FontError("the font has no Unicode table");
    l.glyphCount = u32(16);
    l.charSize = u32(20);
    l.height = u32(24);
    if (u32(28) != 8) throw FontError("the font is not 8 pixels wide");
  } else {
    throw FontError("not a PSF font");
  }
  // An 8-pixel row is a byte: a glyph is its 16 rows, and nothing else.
  if (l.height != kHeight || l.charSize != kHeight)
    throw FontError("the font is not 16 pixels high");
  // Each figure is below 2^32, so the sum cannot wrap.
  if (d.size() < l.offset + l.glyphCount * l.charSize)
    throw FontError("the font file is cut short");
  return l;
}

// The first glyph that shows each code point, from the Unicode table after the glyphs.
std::map<char32_t, std::size_t> ReadTable(const std::vector<unsigned char>& d, const Layout& l) {
  std::map<char32_t, std::size_t> byCode;
  const unsigned char* p = d.data() + l.offset + l.glyphCount * l.charSize;
  const unsigned char* end = d.data() + d.size();
  std::size_t g = 0;
  // Set once a glyph's entry reaches its multi-character sequences; these are skipped up to the
  // entry's end, since they don't map a single code point.
  bool inSeq = false;
  while (p < end && g < l.glyphCount) {
    if (!l.psf2) {
      if (end - p < 2) break;
      unsigned v = p[0] | (p[1] << 8);
      p += 2;
      if (v == 0xFFFF) {
        ++g;
        inSeq = false;
      } else if (v == 0xFFFE) {
        inSeq = true;
      } else if (!inSeq) {
        // emplace leaves an existing entry alone, so the lowest-numbered glyph wins.
        byCode.emplace(v, g);
      }
    } else if (*p == 0xFF) {
      ++p;
      ++g;
      inSeq = false;
    } else if (*p == 0xFE) {
      ++p;
      inSeq = true;
    } else {
      char32_t u = Utf8(p, end);
      if (!inSeq) byCode.emplace(u, g);
    }
  }
  return byCode;
}

}  // namespace

Cp437Glyphs ReadPsfFont(const std::vector<unsigned char>& d) {
  const Layout l = ReadHeader(d);
  const std::map<char32_t, std::size_t> byCode = ReadTable(d, l);
  if (l.height != kHeight) throw FontError("the font is not 16 pixels high");
  if (d.size() < l.offset + l.glyphCount * l.charSize)
    throw FontError("the font file is cut short");
  Cp437Glyphs out;
  // Code 0 is passed over: its rows stay blank and it is not reported missing.
  for (int c = 1; c < 256; ++c) {
    char32_t u = kCp437ToUnicode[c];
    auto it = byCode.find(u);
    if (it == byCode.end() && u == 0x00A0) it = byCode.find(0x0020);  // no-break space
    if (it == byCode.end()) {
      out.missing.push_back(c);
      continue;
    }
    // With a 4-byte header, glyph 65 starts at 4 + 65 * 16 = 1044.
    for (std::size_t y = 0; y < kHeight; ++y)
      out.rows[c][y] = d[l.offset + it->second * l.charSize + y];
  }
  return out;
}

}  // namespace corvane
