#pragma once
// The screen as a PNG file.
#include <string>

#include "host/frame.h"

namespace corvane {

// Writes the 640x480 screen with its palette as an RGB PNG. The file appears whole
// (written beside it, then renamed). Throws std::runtime_error naming the file.
void WritePng(const std::string& path, const Frame& frame);

}  // namespace corvane
