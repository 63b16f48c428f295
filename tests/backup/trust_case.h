#pragma once
// One random case of the backup's three promises. A source tree (long names, names that
// clash by case, sizes from 0 to more than a disk), a floppy drive of a random size
// holding some of the user's own files (its disks host folders, or in about half the
// cases FAT12 images that mtools fills and reads and fsck.fat must find clean), a
// destination (a floppy's root, a folder on the floppies, a folder on a fixed disk);
// one or two backups answered at random, with disk changes at waiting polls and one
// host call made to fail. After each backup:
// nothing of the user's is destroyed, and every catalogue record names a complete copy
// of its file on that disk unless the user was shown a failure for the file; and after
// a backup that ended well (no fault struck, no failure shown, not stopped), every file
// its mask, save date and filter list select, but those the user declined, has a
// record of a copy of what it now holds on some disk of the set. In a third of the
// cases the tree also holds TEMP and CRVNTEMP folders, .BAK files, hidden files and
// their look-alikes, with the lock-outs set in the dialog: no backup takes a file its
// rules leave out, and one that finds nothing must have nothing to find. In a fifth the
// tree is on a FAT12 image in drive B: (8.3 names, some entries hidden, system or
// read-only), which no backup may change by a byte; in a fifth some backups search the
// starting directory alone. At the end every disk is restored into an emptied tree,
// which must then hold what was backed up, bytes and times.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane::testing {

struct TrustFindings {
  // Kind of fault -> one line of detail per occurrence (the case's seed first).
  std::map<std::string, std::vector<std::string>> byKind;
  void Add(const std::string& kind, const std::string& detail) { byKind[kind].push_back(detail); }
  // Each kind with its count and its first three details, or all of them with `each`.
  void Print(bool each) const;
};

struct TrustCaseStats {
  int backups = 0;
  int faultsStruck = 0;
  int unhandled = 0;        // backups ended by a failure no handler took (the main loop tells it)
  std::uint64_t calls = 0;  // host calls of the backups
  int judged = 0;           // backups that ended well, held to every file they select
  int selected = 0;         // the files those backups select
};

// Runs the case of this seed; what breaks a promise goes to findings.
TrustCaseStats RunTrustCase(std::uint32_t seed, TrustFindings& findings);

}  // namespace corvane::testing
