#pragma once
// Whether any change notice may have come, told without asking the host: the host
// raises SIGIO at the thread that holds the notices' descriptor whenever it queues a
// notice there, before the call that made the change returns, and a handler notes it.
// So a DOS call reads the notices only when one came, and a change made between two
// calls is still seen by the second.

namespace corvane {

// Has the host announce every notice queued on the descriptor to this thread. false
// where it cannot (another part of the program handles SIGIO, the host refuses): then
// the notices are read at every call.
bool AnnounceNotices(int fd);

// Whether the notices of the descriptor set up last are announced to this thread (not
// in a child forked since: its parent's thread gets them).
bool NoticesAnnounced();

// Whether a notice may have come since TakeAnnouncement: always, where they are not
// announced to this thread.
bool NoticeMayHaveCome();

// Clears the note just before the notices are read, so that one queued while they are
// read is read the next time.
void TakeAnnouncement();

// The descriptor that was announced is gone.
void EndAnnouncements();

}  // namespace corvane
