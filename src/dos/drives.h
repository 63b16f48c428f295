#pragma once
// The drive table as the rest of the DOS layer reaches it.
#include "dos/dos_state.h"
#include "dos/host_io.h"

namespace corvane {

DosDrive* FindDrive(char letter);  // nullptr when not mounted; either case
// The drive's root folder, opened. A floppy with no disk (or whose disk has gone) is
// the critical error "disk not ready".
DosStatus OpenRoot(const DosDrive& drive, Fd& out);
std::string RootPath(const DosDrive& drive);  // the host folder of the root
// A write to a write-protected drive is a critical error.
void RequireWritable(const DosDrive& drive);
std::string DiskFolderName(int disk);  // DISK01, DISK02, ...

}  // namespace corvane
