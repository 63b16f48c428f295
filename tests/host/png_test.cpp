/*
 * Draws a few known pixels on a fresh screen, saves it with WritePng and decodes the file again
 * with libpng, so the expected colours are checked by an independent reader. The screen lives in
 * the global M, which each test resets first so that nothing carries over from the one before. The
 * cases cover the whole screen, a scaled area with a transparent colour, and errors.
 */
#include "host/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "state.h"
#include "support/headless.h"

namespace corvane {
namespace {

// Gives the pixels row by row, three bytes each. On failure the result is empty and width and
// height keep the caller's values, so callers start them at 0 and check them before indexing.
std::vector<std::uint8_t> ReadRgb(const std::string& path, png_uint_32& width,
                                  png_uint_32& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return rgb;
}

TEST(Png, WritesTheScreenWithItsPalette) {
  M = Machine{};
  EnterGraphicsMode();
  SetPaletteEntry(0, {40, 40, 40});
  FilledBox(10, 20, 30, 40, 14);
  // The last pixel of the screen; an image cut short by a row or column would lose it.
  M.screen.pixels[479 * kScreenWidth + 639] = 15;
  testing::TempFolder dir;
  std::string path = (dir / "screen.png").string();
  WritePng(path, M.screen);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  png_uint_32 width = 0, height = 0;
  std::vector<std::uint8_t> rgb = ReadRgb(path, width, height);
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &rgb[(y * 640 + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // Palette levels run from 0 to 63 and are stretched to 255 with rounding: 40 * 255 / 63 is
  // 161.9, giving 162, and 21 gives 85.
  EXPECT_EQ(at(0, 0), (std::vector<int>{162, 162, 162}));   // 40 of 63
  EXPECT_EQ(at(10, 20), (std::vector<int>{255, 255, 85}));  // yellow 63, 63, 21
  EXPECT_EQ(at(30, 40), (std::vector<int>{255, 255, 85}));
  EXPECT_EQ(at(31, 40), (std::vector<int>{162, 162, 162}));
  EXPECT_EQ(at(639, 479), (std::vector<int>{255, 255, 255}));
}

TEST(Png, AnAreaIsScaledAndItsTransparentColourLeftClear) {
  M = Machine{};
  EnterGraphicsMode();
  FilledBox(0, 0, 3, 1, 13);
  FilledBox(1, 0, 1, 0, 15);
  testing::TempFolder dir;
  std::string path = (dir / "icon.png").string();
  // Each source pixel becomes a 3 by 3 block, so 4 by 2 grows to 12 by 6. The white pixel (1, 0)
  // covers x 3 to 5 and y 0 to 2; (5, 3) already belongs to the pixel below it, which has the
  // transparent colour 13.
  WritePng(path, M.screen, {.width = 4, .height = 2, .scale = 3, .transparent = 13});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
  ASSERT_EQ(image.width, 12u);
  ASSERT_EQ(image.height, 6u);
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &rgba[(y * 12 + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(0, 0)[3], 0);
  EXPECT_EQ(at(3, 0), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(at(5, 2), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(at(5, 3)[3], 0);
  EXPECT_EQ(at(6, 0)[3], 0);
  // 630 + 20 is 650, past the 640 columns of the screen, and is refused rather than clipped.
  EXPECT_THROW(WritePng(path, M.screen, {.x = 630, .width = 20}), std::runtime_error);
}

TEST(Png, FailureNamesTheFile) {
  M = Machine{};
  try {
    WritePng("/no/such/folder/a.png", M.screen);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/no/such/folder/a.png"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvane
