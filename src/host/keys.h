#pragma once
// Keys as the key poll gives them: "" for none, one character for an ordinary key,
// or "\0" followed by the scan code for an extended key.
#include <string>

namespace corvane {

inline const std::string kNoKey;
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kBackspace = "\b";
inline const std::string kTab = "\t";

// The extended key with this scan code.
inline std::string ExtendedKey(int scanCode) {
  return std::string(1, '\0') + char(scanCode);
}
inline bool IsExtended(const std::string& key) {
  return key.size() == 2 && key[0] == '\0';
}

inline const std::string kF1 = ExtendedKey(59);
inline const std::string kF5 = ExtendedKey(63);
inline const std::string kF6 = ExtendedKey(64);
inline const std::string kF7 = ExtendedKey(65);
inline const std::string kF8 = ExtendedKey(66);
inline const std::string kHome = ExtendedKey(71);
inline const std::string kUp = ExtendedKey(72);
inline const std::string kPgUp = ExtendedKey(73);
inline const std::string kLeft = ExtendedKey(75);
inline const std::string kRight = ExtendedKey(77);
inline const std::string kEnd = ExtendedKey(79);
inline const std::string kDown = ExtendedKey(80);
inline const std::string kPgDn = ExtendedKey(81);
inline const std::string kDel = ExtendedKey(83);
// F1..F10 have scan codes 59..68.
inline std::string FunctionKey(int n) {
  return ExtendedKey(58 + n);
}
// Scan code of Alt+letter, 0 for a character that is not a letter.
int AltScanCode(char letter);
// Alt+letter as its extended key ("" for a character that is not a letter).
std::string AltKey(char letter);

}  // namespace corvane
