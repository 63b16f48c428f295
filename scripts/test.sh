#!/bin/bash
# Builds Corvane and runs every test (the window test runs under Xvfb).
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

need_packages "${BUILD_PACKAGES[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev \
  clang-format xvfb xdotool imagemagick mtools dosfstools "${INSTALL_TEST_PACKAGES[@]}"
build_into build -DCORVANE_TESTS=ON -DCORVANE_BENCH=ON
ctest --test-dir build -j"$(nproc)" --output-on-failure
