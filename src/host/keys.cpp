/*
 * Finds Alt scan codes by a letter's place in its keyboard row, whose keys have consecutive codes:
 * 'x' is index 1 of the third row, so 44 + 1 = 45.
 */
#include "host/keys.h"

#include <cctype>

namespace corvane {

int AltScanCode(char letter) {
  static constexpr char kRow1[] = "QWERTYUIOP";  // 16..25
  static constexpr char kRow2[] = "ASDFGHJKL";   // 30..38
  static constexpr char kRow3[] = "ZXCVBNM";     // 44..50
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (int i = 0; kRow1[i]; ++i)
    if (kRow1[i] == c) return 16 + i;
  for (int i = 0; kRow2[i]; ++i)
    if (kRow2[i] == c) return 30 + i;
  for (int i = 0; kRow3[i]; ++i)
    if (kRow3[i] == c) return 44 + i;
  return 0;
}

std::string AltKey(char letter) {
  // Code 0 must be caught, since ExtendedKey(0) is two bytes long and not "".
  int code = AltScanCode(letter);
  return code ? ExtendedKey(code) : std::string();
}

}  // namespace corvane
