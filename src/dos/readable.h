#pragma once
// Whether a regular file opens for reading, told from its status where that decides it
// exactly, so that a date query or an existence test asks the host once: a file the
// user owns is readable exactly when its owner may read it (an access list never takes
// that from the owner), and one who may read past the modes (root) reads every file, on
// a file system whose permissions this machine's kernel checks itself. Anything else is
// asked of the host.
#include <sys/types.h>

#include <optional>

struct stat;

namespace corvane {

// Who the program runs as, as far as reading files goes.
struct Credentials {
  uid_t uid = 0;  // effective
  // May read whatever the modes say: the capability to override them or to read past them.
  bool readsPastModes = false;
  // Runs in a user namespace that maps every id (the host's own), so that the owner a
  // status shows is the file's owner and a capability holds over every file.
  bool mapsEveryId = false;
};

// The program's own, read once.
const Credentials& OwnCredentials();

enum class Readability { Readable, Unreadable, AskTheHost };

// What the status of a file on a local file system (or on another kind) tells.
Readability ReadabilityOf(const struct stat& st, const Credentials& me, bool localFileSystem);

// For the program itself: whether the file opens for reading, when its status tells.
std::optional<bool> ReadableByStatus(const struct stat& st, bool localFileSystem);

}  // namespace corvane
