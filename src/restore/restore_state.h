#pragma once
// Program state of the restore: where the backup is and its catalogue.
#include <string>

#include "backup/catalogue_record.h"
#include "table.h"

namespace corvane {

struct RestoreState {
  std::string RestoreSource;
  Table<CatalogueRecord> RestoreList;  // entries 1..count
  int ArmedEntry = -1;
};

}  // namespace corvane
