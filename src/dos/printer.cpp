#include "dos/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "dos/dos.h"

extern char** environ;

namespace corvane {

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Appends the bytes to a file (or writes them to a device). A short write is taken
// back, so that a retry does not print part of the line twice.
bool AppendToFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat info {};
  off_t before = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
  bool ok = WriteAll(fd, bytes);
  if (!ok && before >= 0 && ftruncate(fd, before) != 0) {
    // Nothing more can be done; the printer is reported not ready either way.
  }
  if (close(fd) != 0) ok = false;
  return ok;
}

// Runs the command through the shell with the bytes on its standard input; true when
// it took them all and exited with status 0.
bool PipeToCommand(const std::string& command, const std::string& bytes) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::string shell = "sh", option = "-c", text = command;
  char* argv[] = {shell.data(), option.data(), text.data(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (spawned != 0) {
    close(fds[1]);
    return false;
  }
  // A command that stops reading must not end the program: SIGPIPE is held back
  // while writing and a pending one is taken away again.
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  bool written = WriteAll(fds[1], bytes);
  close(fds[1]);
  if (!written) {
    timespec none{};
    sigtimedwait(&pipeSignal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

[[noreturn]] void NotReady() {
  throw CriticalError(kErrDeviceFault, "Printer not ready");
}

}  // namespace

PrintJob::PrintJob(std::string destination) : destination_(std::move(destination)) {}

void PrintJob::Print(const std::string& bytes, bool lastLine) {
  if (destination_.empty() || destination_[0] != '|') {
    if (!AppendToFile(destination_, bytes)) NotReady();
    return;
  }
  std::string command = destination_.substr(1);
  std::size_t before = pending_.size();
  pending_ += bytes;
  if (!lastLine) return;
  if (command.find_first_not_of(" \t") == std::string::npos || !PipeToCommand(command, pending_)) {
    pending_.resize(before);
    NotReady();
  }
  pending_.clear();
}

}  // namespace corvane
