// Turning the backup dialog's entries into the backup parameters, and the check of
// the destination.
#include <cctype>
#include <string>

#include "backup/backup_dialog.h"
#include "backup/scan.h"
#include "dos/dos.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/input.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace corvane {

namespace {

std::string TrimBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Trailing backslashes off, except the one of a drive root: C:\DOS\ gives C:\DOS.
std::string WithoutTrailingBackslash(std::string path) {
  while (path.ends_with('\\') && !path.ends_with(":\\")) path.pop_back();
  return path;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void ErrorBox(std::vector<std::string> lines) {
  lines.insert(lines.begin(), "Error!");
  lines.push_back("");
  OkBox(lines, S.MouseFlag);
}

bool TakeStartingDirectory(const std::string& field) {
  std::string start = TrimBlanks(field);
  if (!DirExists(WithoutTrailingBackslash(start))) {
    ErrorBox({"Directory " + start + " does not exit."});
    return false;
  }
  if (start.size() >= 2 && start[1] == ':') {
    S.SourceDrive = start.substr(0, 2);
    S.StartDir = start.substr(2);
  } else {
    S.SourceDrive.clear();
    S.StartDir = start;
  }
  return true;
}

// Makes or test-writes the destination directory; false when the user declined to
// create it.
bool CheckDestination(const std::string& destination) {
  S.DestDrive = S.TargetDrive = destination.substr(0, 1);
  S.TargetDir = WithoutTrailingBackslash(destination);
  if (S.TargetDir.ends_with(':')) S.TargetDir += '\\';

  ArmHandler(Handler::DiskNotReady);
  bool exists = Guarded([] { return DirExists(S.TargetDir); }) != 0;
  DisarmHandler();

  if (S.TargetDir.ends_with('\\')) S.TargetDir.pop_back();  // A:\ is named A:
  if (!exists) {
    if (!YesNoBox("Destination directory does not exist. Create it", S.MouseFlag)) return false;
    ArmHandler(Handler::CreateDir);
    Guarded([] { MkDir(S.TargetDir); });
  } else {
    ArmHandler(Handler::AccessDir);
  }
  DestinationWriteTest();
  DisarmHandler();
  return true;
}

}  // namespace

void DestinationWriteTest() {
  // Written beside "junk" and dropped: a file of the user's of that name stays as it is.
  Guarded([&] {
    TextFile file(S.TargetDir + "\\junk", OpenMode::Replace);
    file.WriteLine("Junk");
    file.Discard();
  });
}

bool ValidateBackup(const BackupDialog& d) {
  HidePointer();
  ClearScreen();
  ShowPointer();
  S.VerifyEach = d.options[0].state;
  S.SearchAll = d.options[1].state;
  S.LockOutTemp = d.options[2].state;
  S.LockOutBak = d.options[3].state;
  S.FileMask = d.texts[1];

  if (!TakeStartingDirectory(d.texts[0])) return false;
  if (!ParseSaveDate(d.texts[2], S.SaveSerial)) {
    ErrorBox({"Save date is not in correct format.", "Use MM-DD-YY format, such as 1-15-97."});
    return false;
  }
  const std::string& destination = d.texts[3];
  if (destination.size() < 2 || destination[1] != ':') {
    ErrorBox({"You must specify a destination in format Drive:Path", "Such as A:\\ or C:\\TEMP"});
    return false;
  }
  std::string upper = UpperCase(destination);
  if (!CheckDestination(upper)) return false;
  S.Destination = upper.ends_with('\\') ? upper : upper + "\\";
  return true;
}

}  // namespace corvane
