#pragma once
// A small machine for backup tests: the fake host, drive C: and a 1440 KB floppy A:
// over fresh temporary folders, and helpers that make directories and dated files.
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos.h"
#include "state.h"
#include "support/fake_host.h"
#include "support/headless.h"
#include "support/local_time.h"

namespace corvane::testing {

// The whole screen's text, one line per row.
inline std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= 30; ++row) text += RowText(row) + "\n";
  return text;
}

struct BackupFixture {
  FakeHost host;  // first: it starts from a fresh machine
  TempFolder dir;
  std::filesystem::path c = dir / "C";

  BackupFixture() {
    std::filesystem::create_directories(c);
    std::filesystem::create_directories(dir / "A");
    MountDrives(
        {DriveSpec{'C', c.string()}, DriveSpec{'A', (dir / "A").string(), false, true, 1440}},
        c.string());
    host.clock = static_cast<double>(LocalTime(1997, 1, 15));
    S.HomeDrive = "C";
  }

  // A directory below C:, "/"-separated, with its parents.
  void Dir(const std::string& path) { std::filesystem::create_directories(c / path); }
  // A file below C: of `size` bytes, last written at local noon of the date.
  void File(const std::string& path, std::size_t size = 10, int year = 1997, int month = 1,
            int day = 15) {
    std::filesystem::path p = c / path;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    std::time_t t = LocalTime(year, month, day);
    utimbuf times{t, t};
    utime(p.c_str(), &times);
  }

  // The parameters the dialog would have produced; every option on.
  void Parameters(const std::string& start, const std::string& destination = "A:\\") {
    S.SourceDrive = start.size() >= 2 && start[1] == ':' ? start.substr(0, 2) : "";
    S.StartDir = start.substr(S.SourceDrive.size());
    S.FileMask = "*.*";
    S.Destination = destination;
    S.DestDrive = S.TargetDrive = destination.substr(0, 1);
    S.VerifyEach = S.SearchAll = S.LockOutTemp = S.LockOutBak = -1;
  }
};

}  // namespace corvane::testing
