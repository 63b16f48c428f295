// Draws the program's icon with its own screen operations and writes it as the PNG
// files of the hicolor icon theme: OUTDIR/NxN/apps/corvane.png for each size.
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "host/png.h"
#include "state.h"
#include "ui/icon.h"
#include "ui/screen.h"

int main(int argc, char** argv) {
  using namespace corvane;
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvane_icongen OUTDIR\n");
    return 2;
  }
  EnterGraphicsMode();
  FilledBox(0, 0, kIconSize - 1, kIconSize - 1, kIconBackground);
  DrawIcon(0, 0);
  try {
    for (int size : {16, 32, 48, 64, 128, 256}) {
      std::string n = std::to_string(size);
      std::filesystem::path dir = std::filesystem::path(argv[1]) / (n + "x" + n) / "apps";
      std::filesystem::create_directories(dir);
      WritePng((dir / "corvane.png").string(), M.screen,
               {.width = kIconSize,
                .height = kIconSize,
                .scale = size / kIconSize,
                .transparent = kIconBackground});
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvane_icongen: %s\n", e.what());
    return 1;
  }
  return 0;
}
