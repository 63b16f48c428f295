#pragma once
// The screen, or a part of it, as a PNG file.
#include <string>

#include "host/frame.h"

namespace corvane {

// A rectangle of the frame, each pixel written as scale x scale pixels; the colour
// `transparent` (-1: none) is written fully transparent.
struct PngArea {
  int x = 0, y = 0;
  int width = kScreenWidth, height = kScreenHeight;
  int scale = 1;
  int transparent = -1;
};

// Writes the area of the frame with its palette (RGB, or RGBA with a transparent
// colour). The file appears whole (written beside it, then renamed). Throws
// std::runtime_error naming the file.
void WritePng(const std::string& path, const Frame& frame, const PngArea& area = {});

}  // namespace corvane
