#pragma once
// Program state of the restore: where the backup is and its catalogue.
#include <cstdint>
#include <string>
#include <vector>

#include "backup/catalogue_record.h"
#include "restore/selection_list.h"
#include "table.h"

namespace corvane {

struct RestoreState {
  std::string RestoreSource;
  Table<CatalogueRecord> RestoreList;  // entries 1..count
  // The records as the catalogue gave them, and the source drive's disk changes then:
  // after a change, the disk in the drive must show the same catalogue before any copy
  // of it is restored.
  std::vector<CatalogueRecord> ListRecords;
  std::uint64_t ListDiskChanges = 0;
  bool ListWhole = true;        // the catalogue was read to its end
  int ArmedEntry = -1;          // the entry a quick click armed, -1 none
  SelectionList RestoreWindow;  // the list window over RestoreList
};

}  // namespace corvane
