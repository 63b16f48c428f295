#pragma once
// Reading host folders as DOS listings, with a cache checked against each folder's
// change times so that a walk over a large tree reads every folder once.
#include <memory>
#include <string>

#include "dos/dos_state.h"

namespace corvane {

// The listing of the open folder dirFd: symbolic links, devices, sockets and pipes
// left out, DOS names given, sorted by DOS name.
std::shared_ptr<const Listing> ListFolder(int dirFd);

// The kept listing of the folder while it is still valid; nullptr otherwise. Never reads
// the folder.
std::shared_ptr<const Listing> KeptListing(int dirFd);

// The program has just removed the entry `removed` and/or made the entry `added` (host
// names; "" for none) in the open folder dirFd, whose listing it read a moment ago:
// the cached listing is brought up to date without reading the folder again, so that
// filling a large folder does not read it again after every file.
void NoteChange(int dirFd, const std::string& removed, const std::string& added, bool addedIsDir);
// The program has just made the empty folder `name` in parentFd.
void NoteNewFolder(int parentFd, const std::string& name);

// Drops the cached listing of a folder.
void ForgetListing(int dirFd);
void ForgetAllListings();

}  // namespace corvane
