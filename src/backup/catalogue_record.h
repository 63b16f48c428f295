#pragma once
// One record of a backup catalogue (FileList.CRV): two lines, the source's full path
// and the name of its copy beside the catalogue.
#include <string>

namespace corvane {

inline constexpr const char* kCatalogueName = "FileList.CRV";

struct CatalogueRecord {
  std::string OriginalPath;
  std::string StoredName;

  bool operator==(const CatalogueRecord&) const = default;
};

}  // namespace corvane
