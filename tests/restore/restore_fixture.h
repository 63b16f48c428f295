#pragma once
// Drives for the restore's tests: C: a fixed disk, A: a 1440 KB floppy drive holding
// the backup (disk 1 in host folder a/DISK01), B: a 360 KB floppy drive; a fake host.
#include <ctime>
#include <string>
#include <vector>

#include "backup/catalogue_record.h"
#include "dos/dos_fixture.h"
#include "support/fake_host.h"
#include "support/local_time.h"

namespace corvane::testing {

class RestoreTest : public DosTest {
 protected:
  RestoreTest();

  // The catalogue of a disk of A:, its lines each ended by CR LF.
  void WriteCatalogue(const std::vector<std::string>& lines, int disk = 1);
  // A stored copy on disk 1 of A:, dated `when`.
  void WriteStored(const std::string& name, const std::string& bytes, std::time_t when);
  // A file on C: (relative to its folder, "/" between the parts), dated `when`.
  void WriteOnC(const std::string& path, const std::string& bytes, std::time_t when);
  void SetTime(const std::string& relative, std::time_t when);
  std::time_t TimeOf(const std::string& relative) const;
  // RestoreList from these records, RestoreSource A:\.
  void UseList(const std::vector<CatalogueRecord>& records);
  // Host names in a folder (relative), sorted.
  std::vector<std::string> Names(const std::string& relative) const;

  FakeHost host;
};

// The text of the whole screen, one line per text row.
std::string ScreenText();

}  // namespace corvane::testing
