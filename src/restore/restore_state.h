#pragma once
// Program state of the restore: where the backup is and its catalogue.
#include <string>

#include "backup/catalogue_record.h"
#include "restore/selection_list.h"
#include "table.h"

namespace corvane {

struct RestoreState {
  std::string RestoreSource;
  Table<CatalogueRecord> RestoreList;  // entries 1..count
  int ArmedEntry = -1;                 // the entry a quick click armed, -1 none
  SelectionList RestoreWindow;         // the list window over RestoreList
};

}  // namespace corvane
