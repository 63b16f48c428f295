// Placeholder until the DOS services land.
#include "dos/dos.h"

namespace corvane {

// The list is dropped, so the queries below answer as if nothing were mounted.
void MountDrives(const std::vector<DriveSpec>&, const std::string&) {}
std::vector<DriveSpec> DefaultDrives(const std::string&, const std::string&) { return {}; }
bool DriveMounted(char) { return false; }
bool IsFloppy(char) { return false; }
std::vector<char> MountedDrives() { return {}; }
void InsertDisk(char, int) {}
void InsertNextDisk(char) {}
void EjectDisk(char) {}
int DiskInDrive(char) { return 0; }
char FirstFloppy() { return 0; }
std::string CurrentDirectoryOf(char) { return "\\"; }
int CopyFile(const std::string&, const std::string&) { return 2; }
void DiskFreeSpace(const std::string&, std::uint16_t& f, std::uint16_t& t, std::uint16_t& b,
                   std::uint16_t& s) {
  f = t = b = 0;
  s = 0xFFFF;
}
int FileExists(const std::string&) { return 0; }
// Both search calls return the same non-zero code, so a loop that runs while the result is 0 never
// starts.
int FindFirst(const std::string&, int) { return 18; }
int FindNext() { return 18; }
std::string FindFile(const std::string&) { return {}; }
int FoundAttribute() { return 0; }
std::string FoundName() { return {}; }
void FoundSize(std::uint16_t& low, std::uint16_t& high) { low = high = 0; }
void CurrentDriveLetter(std::string& text) {
  // Only the first character is replaced, and an empty string stays empty.
  if (!text.empty()) text[0] = 'C';
}
// Only month is written: day and year keep what the caller had in them, so month has to be looked
// at first.
void FileDate(const std::string&, int& month, int&, int&) { month = -1; }
void SelectDrive(const std::string&) {}
int DirExists(const std::string&) { return 0; }

struct TextFile::Impl {};
// This constructor throws on every path, so it never yields an object to call the methods below
// on.
TextFile::TextFile(const std::string&, OpenMode) : impl_(nullptr) {
  throw FileError(kErrFileNotFound, "File not found");
}
TextFile::~TextFile() = default;
void TextFile::WriteLine(const std::string&) {}
void TextFile::Write(const std::string&) {}
std::string TextFile::ReadLine() { return {}; }
// A loop that reads until the end stops before its first ReadLine.
bool TextFile::Eof() { return true; }
void TextFile::Close() {}
void Kill(const std::string&) {}
void MkDir(const std::string&) {}
void Name(const std::string&, const std::string&) {}

}  // namespace corvane
