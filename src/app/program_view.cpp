/*
 * Gives the backends a live view of the program: ThisProgram hands out a pointer to the screen in
 * M and four functions for the pointer, the title, disk changes and a status text. The functions
 * work out their answers at each call, so the view need not be renewed when the state changes.
 */
#include "app/program_view.h"

#include <sstream>
#include <stdexcept>

#include "dos/dos.h"
#include "state.h"

namespace corvane {

namespace {

bool PointerShown() {
  return M.tk.mousePresent && M.screen.pointerLevel == 0;
}

std::string Title() {
  std::string t = "Corvane";
  if (char f = FirstFloppy()) {
    int disk = DiskInDrive(f);
    t += std::string(" - drive ") + f + ": " +
         (disk ? "disk " + std::to_string(disk) : std::string("no disk"));
  }
  return t;
}

// Drive 0 means the first floppy drive, and without one nothing happens; a named drive that is no
// floppy throws.
void ChangeDisk(char drive, int disk) {
  if (drive == 0) {
    drive = FirstFloppy();
    if (drive == 0) return;
  }
  if (!IsFloppy(drive))
    throw std::runtime_error(std::string("drive ") + drive + ": is not a floppy drive");
  if (disk == kNextDisk)
    InsertNextDisk(drive);
  else if (disk == kEjectDisk)
    EjectDisk(drive);
  else
    InsertDisk(drive, disk);
}

std::string Status() {
  std::string drive = "C";
  CurrentDriveLetter(drive);
  std::ostringstream out;
  out << "beeps=" << M.screen.beeps << '\n'
      << "pointer=" << (PointerShown() ? "visible" : "hidden") << '\n'
      << "mode=" << (M.screen.graphics ? "graphics" : "text") << '\n'
      << "drive=" << drive[0] << '\n'
      << "dir=" << CurrentDirectoryOf(drive[0]) << '\n';
  for (char letter : MountedDrives())
    if (IsFloppy(letter)) {
      // Disk number 0 means an empty drive, printed as "none".
      int disk = DiskInDrive(letter);
      out << "disk." << letter << '=' << (disk ? std::to_string(disk) : "none") << '\n';
    }
  return out.str();
}

}  // namespace

ProgramView ThisProgram() {
  return {.frame = &M.screen,
          .pointerShown = PointerShown,
          .title = Title,
          .changeDisk = ChangeDisk,
          .status = Status};
}

}  // namespace corvane
