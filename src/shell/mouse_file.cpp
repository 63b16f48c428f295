/*
 * Writes the mouse setting to a one-line text file and reads it back, reporting failure by the
 * return value instead of a DosFailure.
 */
#include "shell/mouse_file.h"

#include <charconv>

#include "dos/dos.h"
#include "number_text.h"

namespace corvane {

bool WriteMouseFile(const std::string& path, int mouseFlag) {
  try {
    TextFile file(path, OpenMode::Output);
    file.WriteLine(NumberText(mouseFlag) + " ");
    // Closed inside the try, so a failure on closing also returns false.
    file.Close();
    return true;
  } catch (const DosFailure&) {
    return false;
  }
}

bool ReadMouseFile(const std::string& path, int& mouseFlag) {
  std::string line;
  try {
    TextFile file(path, OpenMode::Input);
    line = file.ReadLine();
    file.Close();
  } catch (const DosFailure&) {
    return false;
  }
  // Leading blanks are skipped; the number ends at the next blank or the line end.
  std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  std::size_t end = line.find(' ', start);
  if (end == std::string::npos) end = line.size();
  int value = 0;
  const char* first = line.data() + start;
  const char* last = line.data() + end;
  auto [stop, error] = std::from_chars(first, last, value);
  // The whole word must be a number that fits an int: "1x" is refused. On failure mouseFlag keeps
  // the caller's value.
  if (error != std::errc{} || stop != last) return false;
  mouseFlag = value;
  return true;
}

}  // namespace corvane
