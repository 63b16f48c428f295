#pragma once
// The restore: where the backup is, its catalogue, the list of its files and the copy
// of one file back to where it came from. RestoreFiles (operations.h) runs them.
#include <cstdint>
#include <string>

#include "backup/catalogue_record.h"

namespace corvane {

inline constexpr double kRestoreQuickClick = 0.6;  // seconds

// The source dialog: true when accepted (RestoreSource and TargetDrive set).
bool AskRestoreSource();
// Reads the catalogue in RestoreSource into RestoreList: false when the user gave up.
bool LoadCatalog();

enum class ListEnd { Done, Reload };
// The disk changes of the restore's source drive so far.
std::uint64_t SourceDiskChanges();
// Whether the disk in the source drive is the one the list was read from: after a disk
// change, its catalogue is read again and must hold the same records. A disk-not-ready
// failure goes to the armed handler.
bool ListDiskInDrive();

// The restore list window over RestoreList.
ListEnd RunRestoreList();

// Copies entry n of RestoreList back to its original path; the list is not changed.
void RestoreOneFile(int n);

// The letter of the drive a DOS path is on (the current drive's without a drive).
char DriveLetterOf(const std::string& path);

// The first comma-separated input item of a line: leading blanks skipped, up to the
// first comma, or between double quotation marks when it begins with one.
std::string InputItem(const std::string& line);

}  // namespace corvane
