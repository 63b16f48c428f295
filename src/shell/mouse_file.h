#pragma once
// The mouse setting file that carries MouseFlag across the reset before a backup:
// one line, the number with a leading blank when not negative and one trailing blank.
#include <string>

namespace corvane {

inline constexpr const char* kMouseFile = "CRVNMOUS.DAT";

bool WriteMouseFile(const std::string& path, int mouseFlag);  // false when it failed
bool ReadMouseFile(const std::string& path, int& mouseFlag);  // false: unreadable or no number

}  // namespace corvane
