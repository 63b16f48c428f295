# Sourced by the scripts: installs the Debian packages that are missing.
# Uses sudo only when not run as root.

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev console-data)
# What the tests of the installed program and of its package use.
INSTALL_TEST_PACKAGES=(desktop-file-utils appstream man-db groff-base file dpkg-dev)

need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  # Through env, so that sudo keeps it: no package may stop the script with a question.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# Configures and builds into the folder $1 with any further CMake arguments; the
# project's own builds treat warnings as errors.
build_into() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCORVANE_WERROR=ON "$@"
  ninja -C "$dir" -j"$(nproc)"
}
