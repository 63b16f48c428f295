#pragma once
// Reading host folders as DOS listings, with a cache kept current by the host's change
// notices (or, where the host sends none, checked against each folder's change times)
// so that a walk over a large tree reads every folder once.
#include <memory>
#include <string>

#include "dos/dos_state.h"

namespace corvane {

// An open folder with what identifies it; PathNotFound when fd is not open.
DosStatus HostFolderOf(Fd fd, FolderFd& out);

// The listing of the open folder: symbolic links, devices, sockets and pipes left
// out, DOS names given, sorted by DOS name.
std::shared_ptr<const Listing> ListFolder(const HostFolder& folder);

// The kept listing of the folder while it is still current; nullptr otherwise. Never
// reads the folder.
std::shared_ptr<const Listing> KeptListing(const HostFolder& folder);

// The kept listing of the folder with that key while the host's notices keep it
// current; nullptr otherwise. Asks the host nothing but the notices.
std::shared_ptr<const Listing> KeptWatched(const FolderKey& key);

// Whether a listing of the folder read before still is what the folder holds.
bool StillCurrent(const Listing& listing, const HostFolder& folder);
// The same once the host's notices have been read (several listings checked in a row):
// a watched listing is current while it is not stale, another by its folder's times.
bool CurrentByTimes(const Listing& listing, const HostFolder& folder);
inline bool CurrentByNotices(const Listing& listing, const HostFolder& folder) {
  if (listing.watch >= 0 || listing.stale) return !listing.stale;
  return CurrentByTimes(listing, folder);
}

// How the program changed a folder's entries: made or removed them (create, make
// directory, delete), or moved them in or out (rename).
enum class ChangeBy { Making, Moving };

// The program has just removed the entry `removed` and/or made the entry `added` (host
// names; "" for none) in the open folder, whose listing it read a moment ago: the kept
// listing is brought up to date without reading the folder again, so that filling a
// large folder does not read it again after every file.
void NoteChange(const HostFolder& folder, const std::string& removed, const std::string& added,
                bool addedIsDir, ChangeBy how = ChangeBy::Making);

// Drops the kept listing of a folder.
void ForgetListing(const HostFolder& folder);
void DropListing(const FolderKey& key);
void ForgetAllListings();

}  // namespace corvane
