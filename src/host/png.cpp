#include "host/png.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "host/frame.h"

namespace corvane {

void WritePng(const std::string& path, const Frame& frame) {
  std::array<std::uint32_t, 16> argb = PaletteArgb(frame.palette);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 3);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    std::uint32_t c = argb[frame.pixels[i] & 15];
    rgb[3 * i] = static_cast<std::uint8_t>(c >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(c);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.format = PNG_FORMAT_RGB;
  std::string temporary = path + ".tmp";
  bool written = png_image_write_to_file(&image, temporary.c_str(), 0, rgb.data(), kScreenWidth * 3,
                                         nullptr) != 0;
  std::string why = image.message;
  png_image_free(&image);
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw std::runtime_error("cannot write the picture " + path + (why.empty() ? "" : ": " + why));
  }
}

}  // namespace corvane
