/*
 * Turns the command line into a HostOptions value, and supplies the help text and the base folder
 * for the program's own data. ParseOptions hands the arguments to Parse, which walks them once
 * from left to right and stops at the first bad one with an OptionError. Drive options go on to
 * DriveOption, which looks at the named path on the host during parsing, so the path must exist by
 * then. Number checks the numeric values. Messages pass through OneLine on the way out, and a
 * failure gives the caller no half-filled options.
 */
#include "app/options.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace corvane {

namespace {

namespace fs = std::filesystem;

// Gives one part more than there are commas, empty ones included: "a,,ro" yields "a", "" and "ro",
// and an empty text yields one empty part. Callers may therefore read parts[0] without a check.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    // For the last part comma is npos, and substr cuts the oversized count off at the end of the
    // text.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// A whole decimal number in [low, high], or the error naming the option.
long Number(const std::string& option, const std::string& text, long low, long high) {
  long value = 0;
  // from_chars skips no blanks and stops at the first character that is no digit: "64K" leaves end
  // before the K and is refused. A value too large for long is reported in ec.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low ||
      value > high)
    throw OptionError(option + ": \"" + text + "\" is not a number from " + std::to_string(low) +
                      " to " + std::to_string(high));
  return value;
}

// What a drive's path that is no folder is, as the message about it says.
std::string NoFolder(const std::string& option, const std::string& path, char letter) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  // status follows links, so a link whose target is gone looks like a missing path; only
  // symlink_status, which examines the link itself, tells the two apart. It is asked last, once
  // nothing was found at the target.
  std::string what =
      status.type() == fs::file_type::regular ? "is a file, not a folder"
      : status.type() == fs::file_type::block || status.type() == fs::file_type::character
          ? "is a device, not a folder"
      : fs::exists(status)                           ? "is not a folder"
      : fs::is_symlink(fs::symlink_status(path, ec)) ? "is a broken link"
                                                     : "does not exist";
  return option + ": the folder " + path + " of drive " + letter + ": " + what;
}

// L=DIR[,ro] for a fixed disk; L=DIR[,SIZE][,ro][,img] or L=FILE[,ro] for a floppy drive.
DriveSpec DriveOption(const std::string& option, const std::string& value, bool floppy) {
  std::size_t eq = value.find('=');
  // The "=" must be at index 1, which also rules out npos and an empty value before value[0] is
  // read. The cast is needed because isalpha is undefined for negative char values.
  if (eq != 1 || !std::isalpha(static_cast<unsigned char>(value[0])))
    throw OptionError(option + ": \"" + value + "\" is not of the form L=DIR");
  DriveSpec d;
  d.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
  d.floppy = floppy;
  // "A=/disks,720,ro" gives "/disks", "720" and "ro". Any comma ends the path, so a path
  // containing one cannot be given.
  std::vector<std::string> parts = SplitCommas(value.substr(2));
  if (parts[0].empty()) throw OptionError(option + ": drive " + d.letter + ": has no folder");
  bool sized = false, images = false;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p == "ro") {
      d.readOnly = true;
    } else if (floppy && p == "img") {
      images = true;
    } else if (floppy && !p.empty() && p.find_first_not_of("0123456789") == std::string::npos) {
      static constexpr int kSizes[] = {360, 720, 1200, 1440, 2880};
      // This range only bounds the conversion; the table decides. 1000 passes here and is refused
      // by the search below.
      long size = Number(option, p, 0, 100000);
      if (std::find(std::begin(kSizes), std::end(kSizes), size) == std::end(kSizes))
        throw OptionError(option + ": unknown disk size " + p +
                          " (known sizes: 360, 720, 1200, 1440, 2880)");
      // A second size is refused even when it equals the first. The flag is also needed after the
      // loop, where an image file must come without a size.
      if (sized)
        throw OptionError(option + ": drive " + d.letter + ": has two sizes, " +
                          std::to_string(d.sizeKB) + " and " + p + "; give one");
      sized = true;
      d.sizeKB = static_cast<int>(size);
    } else {
      throw OptionError(option + ": unknown setting \"" + p + "\" for drive " + d.letter + ":");
    }
  }
  std::error_code ec;
  // With an error code status does not throw, so a missing path reaches NoFolder and gets a
  // message naming the option and drive.
  fs::file_status status = fs::status(parts[0], ec);
  if (floppy && (fs::is_regular_file(status) || fs::is_block_file(status))) {
    // One disk: an image file or a floppy device, its size on the disk itself.
    if (sized)
      throw OptionError(option + ": the disk image " + parts[0] + " of drive " + d.letter +
                        ": has the size its boot sector gives");
    d.disks = DiskKind::File;
  } else if (!fs::is_directory(status)) {
    throw OptionError(NoFolder(option, parts[0], d.letter));
  } else if (images) {
    d.disks = DiskKind::Images;
  }
  // Made absolute so that a later change of working directory cannot move the drive. The
  // normalising works on the text alone: "/a/./b/../c" becomes "/a/c".
  d.hostDir = fs::absolute(parts[0], ec).lexically_normal().string();
  return d;
}

// The message with every control character written as \xNN, so that an argument quoted
// in it cannot break it over lines or send the terminal a command.
std::string OneLine(std::string_view message) {
  std::string text;
  for (unsigned char c : message) {
    // Bytes from 0x80 up are kept, so UTF-8 names stay readable. This relies on c being unsigned.
    if (c >= 0x20 && c != 0x7F) {
      text += static_cast<char>(c);
      continue;
    }
    char code[8];
    // A line feed becomes the four characters \x0A, which fit in code with the closing zero.
    std::snprintf(code, sizeof code, "\\x%02X", c);
    text += code;
  }
  return text;
}

// A repeated --scale, --memory, --printer or --headless replaces the earlier value, while drives
// add up.
HostOptions Parse(const std::vector<std::string>& args) {
  HostOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inlineValue = false;
    if (name.rfind("--", 0) == 0) {
      // Only the first "=" separates: "--drive=C=/data" gives the name "--drive" and the value
      // "C=/data", the same as "--drive C=/data".
      std::size_t eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        inlineValue = true;
      }
    }
    // Advances the loop's own i, so the argument used as a value is not parsed again as an option.
    // It may begin with "-", which is what lets "--headless -" work.
    auto takeValue = [&] {
      if (inlineValue) return;
      if (i + 1 >= args.size()) throw OptionError(name + " needs a value");
      value = args[++i];
    };
    // Tests the flag and not the text, so "--help=" is refused too.
    auto noValue = [&] {
      if (inlineValue) throw OptionError(name + " takes no value");
    };
    if (name == "--drive" || name == "--floppy") {
      takeValue();
      DriveSpec d = DriveOption(name, value, name == "--floppy");
      // DriveOption has upper-cased the letter, so c= and C= collide, also between --drive and
      // --floppy.
      for (const DriveSpec& other : o.drives)
        if (other.letter == d.letter)
          throw OptionError(name + ": drive " + d.letter + ": is given twice");
      o.drives.push_back(d);
    } else if (name == "--printer") {
      takeValue();
      if (value.empty() || value == "|") throw OptionError("--printer needs a file or |COMMAND");
      o.printer = value;
    } else if (name == "--headless") {
      takeValue();
      if (value.empty()) throw OptionError("--headless needs a script (a path, or - for input)");
      o.headless = true;
      o.script = value;
    } else if (name == "--scale") {
      takeValue();
      o.scale = static_cast<int>(Number(name, value, 1, 16));
    } else if (name == "--memory") {
      takeValue();
      // The upper limit is 4194304 KB, which is 4 GB.
      o.memoryKB = Number(name, value, 1, 4L * 1024 * 1024);
    } else if (name == "--no-mouse") {
      noValue();
      o.noMouse = true;
    } else if (name == "--help" || name == "-h") {
      noValue();
      // Parsing goes on, so a bad argument after --help still throws.
      o.help = true;
    } else if (name == "--version") {
      noValue();
      o.version = true;
    } else if (name.rfind("-", 0) == 0) {
      // Must come after the known names, since they begin with "-" as well.
      throw OptionError("unknown option " + name + " (try --help)");
    } else {
      throw OptionError("unexpected argument \"" + name + "\" (try --help)");
    }
  }
  return o;
}

}  // namespace

HostOptions ParseOptions(const std::vector<std::string>& args) {
  try {
    return Parse(args);
  } catch (const OptionError& e) {
    // Done here once, so the throws above can quote arguments as they are.
    throw OptionError(OneLine(e.what()));
  }
}

// The sizes and defaults are written out by hand: a change to kSizes or to the defaults in
// HostOptions must be repeated here.
std::string UsageText() {
  return "Usage: corvane [OPTION]...\n"
         "Corvane backs up files to floppy disk sets or folders and restores them.\n"
         "\n"
         "  --drive L=DIR[,ro]           drive L: is the folder DIR (ro: write-protected)\n"
         "  --floppy L=DIR[,SIZE][,ro][,img]\n"
         "                               drive L: is a floppy drive whose disks live in DIR\n"
         "                               (SIZE in KB: 360, 720, 1200, 1440 or 2880), with\n"
         "                               img as FAT12 image files DISK01.IMG, DISK02.IMG, ...\n"
         "  --floppy L=FILE[,ro]         drive L: holds the one disk that the FAT12 image\n"
         "                               file or block device FILE (/dev/fd0) is\n"
         "  --printer DEST               a file to append printed bytes to, or |COMMAND\n"
         "                               (default: |lp -o raw)\n"
         "  --headless SCRIPT            no window: run the commands of SCRIPT (- for input)\n"
         "  --scale N                    window scale factor (default: largest that fits)\n"
         "  --memory KB                  memory for the file search's list (default 65536)\n"
         "  --no-mouse                   run as if no mouse were present\n"
         "  --help                       show this help and exit\n"
         "  --version                    show the version and exit\n"
         "\n"
         "Without drive options, C: is the working directory and A: is a 1440 KB floppy\n"
         "drive whose disks live in $XDG_DATA_HOME/corvane/A (~/.local/share/corvane/A).\n"
         "In the window, Ctrl+F4 inserts the next disk of the first floppy drive, Ctrl+F3\n"
         "takes it out and Alt+Enter toggles full screen.\n";
}

std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative path is ignored, as the XDG rules require, and the search falls through to HOME.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) {
    // An unset or empty HOME leads to the user's password entry, and /tmp serves when there is
    // none. pw_dir points into storage owned by the library; the return below copies it.
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : "/tmp";
  }
  return std::string(home) + "/.local/share";
}

}  // namespace corvane
