#include "dos/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "dos/dos.h"
#include "state.h"

extern char** environ;

namespace corvane {

namespace {

using Clock = std::chrono::steady_clock;

// How often the window is looked after while the printer command runs.
constexpr int kWaitStepMs = 20;
// How long a stopped command may take to end before it is killed.
constexpr auto kGrace = std::chrono::seconds(1);

void KeepHostAlive() {
  if (M.host) M.host->KeepAlive();
}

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

// Starts `sh -c command` in a process group of its own, reading `in`, with default
// signal handling and nothing blocked. The shell dies with the program. -1 on failure.
pid_t StartShell(const std::string& command, int in) {
  std::string shell = "sh", option = "-c", text = command;
  char* argv[] = {shell.data(), option.data(), text.data(), nullptr};
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only calls that are safe after fork() in a threaded program.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the program ended before the prctl
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (dup2(in, STDIN_FILENO) < 0) _exit(127);
  execve("/bin/sh", argv, environ);
  _exit(127);
}

// Waits for the shell to end until the deadline, keeping the window alive; true with
// its exit status. Past the deadline its whole group is stopped, and false.
bool Reap(pid_t pid, Clock::time_point deadline, int& status) {
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
    if (Clock::now() >= deadline) break;
    KeepHostAlive();
    poll(nullptr, 0, kWaitStepMs);
  }
  kill(-pid, SIGTERM);
  Clock::time_point grace = Clock::now() + kGrace;
  while (waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < grace) poll(nullptr, 0, kWaitStepMs);
  kill(-pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

// Writes the job into the pipe as the command reads it, until the deadline; false
// when the command stopped reading or took too long.
bool Feed(int fd, const std::string& bytes, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
    KeepHostAlive();
    pollfd ready{fd, POLLOUT, 0};
    poll(&ready, 1, kWaitStepMs);
  }
  return true;
}

// Runs the command through the shell with the bytes on its standard input; true when
// it took them all and exited with status 0 within the time limit.
bool PipeToCommand(const std::string& command, const std::string& bytes,
                   std::chrono::milliseconds limit) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // A command that stops reading must not end the program: SIGPIPE is held back
  // while writing and a pending one is taken away again.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  Clock::time_point deadline = Clock::now() + limit;
  pid_t pid = StartShell(command, fds[0]);
  if (pid > 0) setpgid(pid, pid);  // so the group exists whoever runs first
  close(fds[0]);
  bool written = false;
  int status = 0;
  bool ended = false;
  if (pid > 0) {
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    written = Feed(fds[1], bytes, deadline);
    close(fds[1]);
    ended = Reap(pid, deadline, status);
  } else {
    close(fds[1]);
  }
  timespec none{};
  while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

[[noreturn]] void NotReady() {
  throw CriticalError(kErrDeviceFault, "Printer not ready");
}

}  // namespace

PrintJob::PrintJob(std::string destination, std::chrono::milliseconds limit)
    : destination_(std::move(destination)), limit_(limit) {}

void PrintJob::Print(const std::string& bytes, bool lastLine) {
  if (destination_.empty() || destination_[0] != '|') {
    if (!AppendToFile(destination_, bytes)) NotReady();
    return;
  }
  std::string command = destination_.substr(1);
  std::size_t before = pending_.size();
  pending_ += bytes;
  if (!lastLine) return;
  if (command.find_first_not_of(" \t") == std::string::npos ||
      !PipeToCommand(command, pending_, limit_)) {
    pending_.resize(before);
    NotReady();
  }
  pending_.clear();
}

}  // namespace corvane
