#pragma once
// The screen as the host shows it: 8-bit colour channels from the DAC's 0..63 scale.
#include <array>
#include <cstdint>

#include "ui/screen.h"

namespace corvane {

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
