// Arming, disarming and running the one recovery handler; reporting what none handled.
#include "shell/recovery.h"

#include <string>
#include <vector>

#include "number_text.h"
#include "shell/handlers.h"
#include "state.h"
#include "ui/msgbox.h"

namespace corvane {

namespace {

// Throws the failure on as the kind it was raised as, so callers can still tell a
// critical error from a failed file statement.
[[noreturn]] void PassOn(const DosFailure& failure) {
  if (auto* critical = dynamic_cast<const CriticalError*>(&failure)) throw *critical;
  if (auto* file = dynamic_cast<const FileError*>(&failure)) throw *file;
  throw failure;
}

// Splits a long text into lines a message box can show, preferring to break after a
// blank or a backslash.
std::vector<std::string> BoxLines(const std::string& text) {
  constexpr std::size_t kWidth = 70;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (text.size() - start > kWidth) {
    std::size_t cut = text.find_last_of(" \\", start + kWidth - 1);
    cut = (cut == std::string::npos || cut < start) ? start + kWidth : cut + 1;
    lines.push_back(text.substr(start, cut - start));
    start = cut;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

void ArmHandler(Handler handler) {
  S.Armed = handler;
}
void DisarmHandler() {
  S.Armed = Handler::None;
}
Handler ArmedHandler() {
  return S.Armed;
}

void RunArmedHandler(const DosFailure& failure) {
  switch (S.Armed) {
    case Handler::None:
      PassOn(failure);
    case Handler::HomeDirFallback:
      HomeDirFallbackHandler();
      return;
    case Handler::DiskNotReady:
      DiskNotReadyHandler();
      return;
    case Handler::PrinterNotReady:
      PrinterNotReadyHandler();
      return;
    case Handler::CreateDir:
      CreateDirHandler();
      return;
    case Handler::AccessDir:
      AccessDirHandler();
      return;
  }
  PassOn(failure);
}

void ReportFailure(const DosFailure& failure) {
  std::vector<std::string> lines = {"The operation could not be completed."};
  for (std::string& line : BoxLines(failure.what())) lines.push_back(std::move(line));
  lines.push_back("Error" + NumberText(failure.code) + ".");
  lines.push_back("");
  OkBox(lines, S.MouseFlag);
}

}  // namespace corvane
