// The command line: the arguments (split at zero bytes) are taken or refused with a
// one-line message naming the fault; the drives taken are distinct, of known sizes,
// and name folders that exist.
#include <filesystem>

#include "app/options.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"

namespace corvane::fuzz {

namespace {

constexpr int kSizes[] = {360, 720, 1200, 1440, 2880};

void CheckDrives(const HostOptions& options) {
  std::string letters;
  for (const DriveSpec& d : options.drives) {
    Require(d.letter >= 'A' && d.letter <= 'Z' && letters.find(d.letter) == std::string::npos,
            "a drive letter is taken that is not one, or twice");
    letters += d.letter;
    Require(std::find(std::begin(kSizes), std::end(kSizes), d.sizeKB) != std::end(kSizes),
            "an unknown disk size is taken");
    std::error_code ec;
    Require(std::filesystem::path(d.hostDir).is_absolute() &&
                std::filesystem::is_directory(d.hostDir, ec),
            "a drive's folder is taken that is not a folder");
  }
}

}  // namespace

int FuzzOptions(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  if (size > 0) args = Split(Bytes(data, size), '\0');
  HostOptions options;
  try {
    options = ParseOptions(args);
  } catch (const OptionError& e) {
    std::string_view message = e.what();
    Require(!message.empty() && message.find('\n') == std::string_view::npos,
            "a bad option is refused without a one-line message");
    return 0;
  }
  CheckDrives(options);
  Require(!options.headless || !options.script.empty(), "a headless run without a script");
  Require(options.scale >= 0 && options.memoryKB >= 1, "a scale or memory out of range is taken");
  Require(!options.printer.empty(), "an empty printer is taken");
  return 0;
}

}  // namespace corvane::fuzz
