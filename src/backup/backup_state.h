#pragma once
// Program state of the backup: its parameters, the directory table, the file list
// and the progress figures. All of it vanishes in the reset after the backup.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "table.h"

namespace corvane {

inline constexpr int kDirLimit = 2000;

// The selected files, entries 0..MaxFiles: five parallel arrays of 24 bytes an entry.
struct BackupListArrays {
  std::vector<std::array<char, 8>> NamePart;  // name characters 1..8, blank-padded
  std::vector<std::array<char, 4>> ExtPart;   // characters 9..12, blank-padded
  std::vector<double> FileSize;               // -1 once the file has been dealt with
  std::vector<std::int16_t> FileDir;          // its DirTable entry
  std::vector<std::int16_t> Asked;            // -1 once the user was asked about it
};

struct BackupState {
  // Parameters from the dialog.
  std::string SourceDrive;
  std::string StartDir;
  std::string FileMask;
  std::int32_t SaveSerial = 0;
  std::string Destination;
  std::string DestDrive;
  int VerifyEach = -1;
  int SearchAll = -1;
  int LockOutTemp = -1;
  int LockOutBak = -1;
  // The directories to search, entries 1..kDirLimit (the first empty one ends it).
  Table<std::string> DirTable;
  int DirCount = 0;
  // The file list.
  BackupListArrays BackupList;
  int FileCount = 0;
  int MaxFiles = 0;
  double TotalBytes = 0;
  // Progress of the copy passes.
  double DoneBytes = 0;
  int PercentDone = 0;
  bool LeftForNextDisk = false;
};

}  // namespace corvane
