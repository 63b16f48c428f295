#pragma once
// Numbers written into the program's messages: decimal, with a leading blank when
// not negative and a minus sign otherwise (" 2000", "-1").
#include <string>

namespace corvane {

inline std::string NumberText(long long n) {
  return n < 0 ? std::to_string(n) : " " + std::to_string(n);
}

}  // namespace corvane
