#pragma once
// The picture a backend shows: 640x480 pixels of 16 colours and the palette they
// index, as the VGA holds them. The program draws it; the backends only read it.
#include <array>
#include <cstdint>
#include <vector>

namespace corvane {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
// The 8x16 text cells of that mode.
inline constexpr int kTextRows = 30;
inline constexpr int kTextColumns = 80;

// A palette entry on the VGA DAC's 0..63 scale.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The VGA's palette after a mode set.
std::array<Rgb, 16> DefaultPalette();

struct Frame {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kScreenWidth * kScreenHeight, 0);
  std::array<Rgb, 16> palette = DefaultPalette();
  bool graphics = false;  // false: the (empty) text screen
  // Grows with every change of pixels or palette, so a backend can tell when to show.
  std::uint64_t version = 0;

  std::uint8_t At(int x, int y) const { return pixels[y * kScreenWidth + x]; }
};

inline std::uint8_t DacTo8Bit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

// Each palette entry as 0xAARRGGBB, fully opaque.
inline std::array<std::uint32_t, 16> PaletteArgb(const std::array<Rgb, 16>& palette) {
  std::array<std::uint32_t, 16> argb{};
  for (int i = 0; i < 16; ++i)
    argb[i] = 0xFF000000u | std::uint32_t(DacTo8Bit(palette[i].r)) << 16 |
              std::uint32_t(DacTo8Bit(palette[i].g)) << 8 | DacTo8Bit(palette[i].b);
  return argb;
}

}  // namespace corvane
