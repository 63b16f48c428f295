#pragma once
// Reading host folders as DOS listings, with a cache checked against each folder's
// change times so that a walk over a large tree reads every folder once.
#include <memory>

#include "dos/dos_state.h"

namespace corvane {

// The listing of the open folder dirFd: symbolic links, devices, sockets and pipes
// left out, DOS names given, sorted by DOS name.
std::shared_ptr<const Listing> ListFolder(int dirFd);
// Drops the cached listing of a folder the program has just changed.
void ForgetListing(int dirFd);
void ForgetAllListings();

}  // namespace corvane
