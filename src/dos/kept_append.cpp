/*
 * Keeps at most one appended file open between appends, in a single slot of the DOS state. Keeping
 * a file fills the slot, asking for one empties it whether or not the file matches, and a noted
 * change to its entry closes it.
 */
#include "dos/kept_append.h"

#include <sys/stat.h>

#include <limits>

#include "dos/host_calls.h"
#include "state.h"

namespace corvane {

bool TakeKeptAppend(const Located& where, FileWriter& out, char& lastWritten) {
  KeptAppend& kept = M.dos.keptAppend;
  if (!kept.fd.Ok()) return false;
  // Compared by pointer below: when NoteChange rebuilds a folder's names, a new Listing takes the
  // old one's place and the kept file no longer matches.
  std::shared_ptr<const Listing> listing = kept.listing.lock();
  bool same = listing != nullptr && listing == where.listing && listing->watch >= 0 &&
              !listing->stale && where.entry && !where.entry->isDir &&
              where.entry->hostName == kept.hostName && !where.drive->spec.floppy;
  struct stat st {};
  // Still a regular file that is not read-only, as the first opening found it.
  if (!same || sys::fstat(kept.fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      (st.st_mode & S_IWUSR) == 0) {
    kept = KeptAppend{};
    return false;
  }
  out.fd = std::move(kept.fd);
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.limit = std::numeric_limits<std::uint64_t>::max();
  // Bytes written by another program since make the last byte unknown.
  lastWritten = out.size == kept.size ? kept.lastWritten : '\0';
  kept = KeptAppend{};
  return true;
}

void KeepAppend(const HostFolder& folder, const std::string& hostName, FileWriter& file,
                char lastWritten) {
  KeptAppend& kept = M.dos.keptAppend;
  kept = KeptAppend{};
  // Without a live watch no notice would tell of a rename or removal, so the file is closed
  // instead.
  auto it = M.dos.listings.find(folder.key);
  if (it == M.dos.listings.end() || it->second->watch < 0 || it->second->stale) {
    file.fd.Close();
    return;
  }
  kept.fd = std::move(file.fd);
  kept.folder = folder.key;
  kept.listing = it->second;
  kept.hostName = hostName;
  // Kept at 100 bytes and found at 130, the next take reports the last byte as '\0'.
  kept.size = file.size;
  kept.lastWritten = lastWritten;
}

void ForgetKeptAppend(const FolderKey& folder, const std::string& hostName) {
  KeptAppend& kept = M.dos.keptAppend;
  if (kept.fd.Ok() && kept.folder == folder && kept.hostName == hostName) kept = KeptAppend{};
}

}  // namespace corvane
