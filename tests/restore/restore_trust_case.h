#pragma once
// One random case of the restore under a fault. A small source tree (names DOS shows as
// they are, in any case, and names it shows under an alias) is backed up without a fault
// onto floppies (host folders, or in about half the cases FAT12 images); then the user
// changes the targets of one disk's records (one gone, one older, one newer, one
// read-only, a folder where a file was, a parent folder gone or a file in its place, one
// unchanged) and restores all of that disk's files or a few chosen ones, answering every
// box at random, while one host call of the restore fails (or every call from one on).
// After the restore:
//  - every target holds what it held before, or the backed-up bytes (with the backed-up
//    date unless the user was shown a failure for it), never anything else;
//  - a newer target is replaced only on the user's yes, a declined one stays as it was;
//  - nothing but the targets changes: the user's other files, the backup disk (and an
//    image stays clean under fsck.fat);
//  - no scratch file is left once the run has ended;
//  - a target the restore did not bring back was named by a box the user saw.
// In a third of the cases (drawn apart from the rest) the backup spans several disks of
// 720 KB, two of them may hold copies of one stored name, and the user reads the lists
// of a few disks in turn with Reload List, putting in now and then another disk of the
// set, a disk of another backup, one of no backup or none: no file is then restored from
// another disk's copy. In a fifth, C: is a 720 KB floppy drive left a few KB free, so
// that targets replaced there meet the restore's no-room paths. In a quarter (drawn
// apart again) the tree lives on B:, a FAT12 image floppy of 360, 720 or 1440 KB (one
// image file, or the first image of a folder), which the user changes with mtools and
// sometimes leaves nearly full: the restore writes it back there, mtools reads the
// targets and fsck.fat must find the image clean (lost clusters only after a disk that
// went bad).
#include <cstdint>

#include "backup/trust_case.h"

namespace corvane::testing {

struct RestoreCaseStats {
  bool restored = false;  // the backup was made and a restore ran
  bool images = false;    // the floppies were FAT12 images
  bool struck = false;    // the armed fault struck
  bool sticky = false;    // every call failed from the fault on
  bool unhandled =
      false;        // the restore ended by a failure no handler took (the main loop tells it)
  int targets = 0;  // records the user chose to restore
  std::uint64_t calls = 0;   // host calls of the restore
  bool multi = false;        // the backup spanned several disks, read list by list
  bool smallTarget = false;  // C: was a small floppy drive, nearly full
  int lists = 0;             // restore lists the user saw (Reload List counts)
  int disks = 0;             // disks of the set that hold a catalogue
  int wrongDisks = 0;        // times another disk than the list's went in
  int noRoom = 0;            // boxes of no room on the target's disk
  int inPlace = 0;           // yes to copying in place
  bool imageTarget = false;  // the targets were on a FAT12 image floppy
  bool nearlyFull = false;   // that image was left a few KB free
};

// Runs the case of this seed; what breaks a promise goes to findings.
RestoreCaseStats RunRestoreTrustCase(std::uint32_t seed, TrustFindings& findings);

}  // namespace corvane::testing
