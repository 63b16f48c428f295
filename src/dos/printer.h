#pragma once
// The printer. Its destination is a host file path, whose printed bytes are appended
// line by line, or "|COMMAND": each print job, from its first line to its last, is
// piped to COMMAND through the shell (the default "|lp -o raw" hands it to the
// spooler). A printer that cannot be opened or written, or whose command fails, is
// not ready: that is a critical error, like a printer switched off. So is a command
// that has not ended within its time limit after its job was handed over: it is
// stopped, and it never outlives the program.
#include <chrono>
#include <string>

namespace corvane {

inline constexpr int kErrDeviceFault = 25;
inline constexpr std::chrono::milliseconds kPrinterTimeLimit{30000};

// One print job. Lines go out as they are printed to a file; a command gets the whole
// job at its last line. A line that fails leaves nothing of itself behind, so printing
// it again sends it exactly once. A job destroyed before its last line sends nothing
// more.
class PrintJob {
 public:
  explicit PrintJob(std::string destination, std::chrono::milliseconds limit = kPrinterTimeLimit);
  // Prints the bytes as they are; lastLine ends the job. Throws CriticalError
  // (kErrDeviceFault) when the printer is not ready.
  void Print(const std::string& bytes, bool lastLine = false);

 private:
  std::string destination_;
  std::chrono::milliseconds limit_;
  std::string pending_;  // a command's job so far
};

}  // namespace corvane
