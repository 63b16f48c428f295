#pragma once
// A file appended to and closed, kept open for the next append to it: a backup appends
// one record to its catalogue for every file it copies. The kept descriptor is used
// again only while the folder's listing, kept current by the host's notices, is the one
// the file was found in and nothing changed the file's name or attributes since.
#include "dos/resolve.h"
#include "dos/writing.h"

namespace corvane {

// The kept file when it is the located one, for appending: true with `out` holding it
// (and its size as it is now). Otherwise the kept file is closed.
bool TakeKeptAppend(const Located& where, FileWriter& out, char& lastWritten);

// Keeps the appended file of the folder, under its host name, instead of closing it.
// `lastWritten` is the last byte the program wrote to it.
void KeepAppend(const HostFolder& folder, const std::string& hostName, FileWriter& file,
                char lastWritten);

// The program changed the entry `hostName` of the folder, or the host told of a change
// to it: the kept file, if it is that one, is closed.
void ForgetKeptAppend(const FolderKey& folder, const std::string& hostName);

}  // namespace corvane
