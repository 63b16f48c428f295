/*
 * Draws a rectangle of the frame through its palette into a packed byte buffer, then has libpng
 * encode that buffer to a temporary file which is renamed over the target. The area is checked
 * before any pixel is read, and each failure ends in an exception.
 */
#include "host/png.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace corvane {

void WritePng(const std::string& path, const Frame& frame, const PngArea& area) {
  bool alpha = area.transparent >= 0;
  int channels = alpha ? 4 : 3;
  int width = area.width * area.scale, height = area.height * area.scale;
  if (area.x < 0 || area.y < 0 || area.width <= 0 || area.height <= 0 || area.scale <= 0 ||
      area.x + area.width > kScreenWidth || area.y + area.height > kScreenHeight)
    throw std::runtime_error("cannot write the picture " + path + ": the area is off the screen");
  std::array<std::uint32_t, 16> argb = PaletteArgb(frame.palette);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
  std::uint8_t* out = pixels.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Integer division repeats source pixels: at scale 3, output columns 0 to 2 read frame
      // column area.x and columns 3 to 5 the next.
      int colour = frame.At(area.x + x / area.scale, area.y + y / area.scale) & 15;
      std::uint32_t c = argb[colour];
      *out++ = static_cast<std::uint8_t>(c >> 16);
      *out++ = static_cast<std::uint8_t>(c >> 8);
      *out++ = static_cast<std::uint8_t>(c);
      if (alpha) *out++ = colour == area.transparent ? 0 : 255;
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::string temporary = path + ".tmp";
  bool written = png_image_write_to_file(&image, temporary.c_str(), 0, pixels.data(),
                                         width * channels, nullptr) != 0;
  std::string why = image.message;
  png_image_free(&image);
  // The rename is tried only after a good write; if either fails, the temporary file is removed.
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw std::runtime_error("cannot write the picture " + path + (why.empty() ? "" : ": " + why));
  }
}

}  // namespace corvane
