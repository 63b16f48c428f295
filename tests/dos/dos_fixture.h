#pragma once
// A scratch folder mounted as drives for the DOS layer's tests: C: a fixed disk,
// A: a 1440 KB floppy drive. Removed, and the drives unmounted, when the test ends.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos.h"

namespace corvane::testing {

// The error number a statement fails with, 0 when it does not fail that way.
template <class Failure>
int FailureCode(const std::function<void()>& statement) {
  try {
    statement();
  } catch (const Failure& failure) {
    return failure.code;
  }
  return 0;
}
inline int StatementCode(const std::function<void()>& s) {
  return FailureCode<FileError>(s);
}
inline int CriticalCode(const std::function<void()>& s) {
  return FailureCode<CriticalError>(s);
}

// Every way the services write to A: (its IN.TXT, C:\SRC.TXT copied onto it).
inline std::vector<std::pair<const char*, std::function<void()>>> WritesToA() {
  return {
      {"Kill", [] { Kill("A:\\IN.TXT"); }},
      {"MkDir", [] { MkDir("A:\\NEW"); }},
      {"Name", [] { Name("A:\\IN.TXT", "A:\\OUT.TXT"); }},
      {"Output", [] { TextFile("A:\\IN.TXT", OpenMode::Output); }},
      {"Append", [] { TextFile("A:\\NEW.TXT", OpenMode::Append); }},
      {"Replace", [] { TextFile("A:\\IN.TXT", OpenMode::Replace); }},
      {"CopyFile", [] { CopyFile("C:\\SRC.TXT", "A:\\IN.TXT"); }},
      {"SafeCopyFile", [] { SafeCopyFile("C:\\SRC.TXT", "A:\\IN.TXT"); }},
  };
}

class DosTest : public ::testing::Test {
 protected:
  DosTest();
  ~DosTest() override;

  // Mounts again with these drives (hostDir relative to the scratch folder).
  void Mount(std::vector<DriveSpec> drives, const std::string& cwd = "c");
  // Host paths relative to the scratch folder.
  std::filesystem::path Host(const std::string& relative) const { return root_ / relative; }
  void MakeFile(const std::string& relative, std::size_t size, char fill = 'x');
  void MakeFileWith(const std::string& relative, const std::string& bytes);
  void MakeFolder(const std::string& relative);
  std::string Contents(const std::string& relative) const;
  bool HostExists(const std::string& relative) const;
  // Sets a host entry's time stamps (not through a link); on a folder an old stamp
  // lets its listing be kept.
  void Stamp(const std::string& relative, std::time_t when);
  void Age(const std::string& folder) { Stamp(folder, 1000000000); }

  std::filesystem::path root_;
};

}  // namespace corvane::testing
