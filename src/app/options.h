#pragma once
// The host options of the command line.
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/dos.h"

namespace corvane {

struct HostOptions {
  std::vector<DriveSpec> drives;  // empty: the default drives
  std::string printer = "|lp -o raw";
  bool headless = false;
  std::string script;  // the script's path, "-" for standard input
  int scale = 0;       // 0: the largest that fits the desktop
  long memoryKB = 65536;
  bool noMouse = false;
  bool help = false;
  bool version = false;
};

// A bad option; what() is the one-line message naming the fault.
struct OptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Throws OptionError.
HostOptions ParseOptions(const std::vector<std::string>& args);

// The text of --help.
std::string UsageText();

// Where the program keeps its own files: $XDG_DATA_HOME, else ~/.local/share.
std::string DataHome();

}  // namespace corvane
