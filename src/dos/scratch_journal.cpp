// The journal of named scratch files: each run notes the scratch names it is about to
// make in a file of its own, locked while the run lives. A journal whose lock is free
// belongs to a run that ended; the next start removes the scratch files it names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "dos/dos.h"
#include "dos/host_calls.h"
#include "dos/scratch.h"
#include "state.h"

namespace corvane {

namespace {

constexpr std::string_view kScratchPrefix = ".crvn-scratch-";
constexpr std::string_view kScratchSuffix = ".tmp";
constexpr std::string_view kJournalPrefix = "scratch-";
constexpr std::string_view kJournalSuffix = ".lst";

bool Framed(std::string_view name, std::string_view prefix, std::string_view suffix) {
  return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix);
}

// Writes the journal afresh: what is noted now, and nothing after it.
void WriteJournal() {
  ScratchJournal& journal = M.dos.scratch;
  if (journal.file == nullptr) return;
  std::string text;
  for (const auto& [number, path] : journal.notes) text += path + "\n";
  int fd = journal.file->Get();
  if (!text.empty()) sys::pwrite(fd, text.data(), text.size(), 0);
  sys::ftruncate(fd, static_cast<off_t>(text.size()));
}

// This run's journal, made and locked when first needed.
bool OpenJournal() {
  ScratchJournal& journal = M.dos.scratch;
  if (journal.file != nullptr) return journal.file->Ok();
  sys::mkdir(journal.folder.c_str(), 0700);
  std::string path = journal.folder + "/" + std::string(kJournalPrefix) +
                     std::to_string(::getpid()) + std::string(kJournalSuffix);
  auto file = std::make_shared<Fd>(
      sys::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file->Ok() && sys::flock(file->Get(), LOCK_EX | LOCK_NB) != 0) file->Reset();
  journal.file = std::move(file);
  return journal.file->Ok();
}

// Removes the scratch files a journal of an ended run names, then the journal.
void Clear(int folder, const char* name) {
  Fd fd(sys::openat(folder, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Ok() || sys::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return;  // still running
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = sys::read(fd.Get(), buffer, sizeof buffer)) > 0;)
    text.append(buffer, got);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string path = text.substr(at, end - at);
    at = end + 1;
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || !IsScratchName(std::string_view(path).substr(slash + 1)))
      continue;
    struct stat st {};
    if (sys::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      sys::unlinkat(AT_FDCWD, path.c_str(), 0);
  }
  sys::unlinkat(folder, name, 0);
}

}  // namespace

std::string FreshScratchName() {
  static std::uint64_t counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return std::string(kScratchPrefix) + std::to_string(::getpid()) + "-" +
         std::to_string(now.tv_sec) + "-" + std::to_string(now.tv_nsec) + "-" +
         std::to_string(++counter) + std::string(kScratchSuffix);
}

bool IsScratchName(std::string_view hostName) {
  return Framed(hostName, kScratchPrefix, kScratchSuffix);
}

std::uint64_t NoteScratch(int dirFd, const std::string& name) {
  ScratchJournal& journal = M.dos.scratch;
  if (journal.folder.empty() || !OpenJournal()) return 0;
  char folder[PATH_MAX];
  if (sys::realpath(("/proc/self/fd/" + std::to_string(dirFd)).c_str(), folder) == nullptr)
    return 0;
  std::uint64_t note = journal.nextNote++;
  journal.notes[note] = std::string(folder) + "/" + name;
  WriteJournal();
  return note;
}

void DropScratchNote(std::uint64_t note) {
  if (note == 0 || M.dos.scratch.notes.erase(note) == 0) return;
  WriteJournal();
}

void UseScratchJournal(const std::string& hostFolder) {
  M.dos.scratch = ScratchJournal{};
  M.dos.scratch.folder = hostFolder;
  if (hostFolder.empty()) return;
  Fd folder(sys::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Ok()) return;
  std::vector<std::string> journals;
  int copy = sys::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return;
  DIR* dir = sys::fdopendir(copy);
  if (dir == nullptr) {
    sys::close(copy);
    return;
  }
  while (dirent* d = sys::readdir(dir)) {
    if (Framed(d->d_name, kJournalPrefix, kJournalSuffix)) journals.emplace_back(d->d_name);
  }
  sys::closedir(dir);
  for (const std::string& name : journals) Clear(folder.Get(), name.c_str());
}

}  // namespace corvane
