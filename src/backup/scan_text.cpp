// The texts of the set-up and the search: today's date, the save date, the totals.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>

#include "backup/backup.h"
#include "backup/scan.h"
#include "state.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace corvane {

void HidePointer() {
  if (S.MouseFlag) MouseHide();
}

void ShowPointer() {
  if (S.MouseFlag) MouseShow();
}

void ProgressLine(const std::string& text) {
  HidePointer();
  CenterText(text);
  ShowPointer();
}

std::string TodayText() {
  std::time_t now =
      M.host ? static_cast<std::time_t>(std::floor(M.host->Now())) : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

namespace {

// The number at the start of `text` as a decimal reader takes it: an optional "-",
// then digits up to the first other character; 0 when there are none. False when it
// does not fit 16 bits.
bool ReadShort(const std::string& text, int& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  long long n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    if ((n = n * 10 + (text[i] - '0')) > 100000) n = 100000;  // far beyond 16 bits already
  if (negative) n = -n;
  if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max())
    return false;
  value = static_cast<int>(n);
  return true;
}

}  // namespace

bool ParseSaveDate(const std::string& field, std::int32_t& serial) {
  std::string text = field;
  for (char& c : text) {
    if (c == '/')
      c = '-';
    else if (c != '-' && !std::isdigit(static_cast<unsigned char>(c)))
      return false;
  }
  int month = 0, day = 0, year = 0;
  std::size_t cut = text.find('-');
  if (cut == std::string::npos || !ReadShort(text.substr(0, cut), month)) return false;
  text.erase(0, cut + 1);
  cut = text.find('-');
  if (cut == std::string::npos || !ReadShort(text.substr(0, cut), day)) return false;
  text.erase(0, cut + 1);
  if (!ReadShort(text, year)) return false;
  if (year < 1900) year += 1900;
  serial = DaySerial(month, day, year);
  return true;
}

std::string GroupedNumber(double value, int width) {
  // Rounded as the field shows it; a negative number keeps its sign before the digits.
  double rounded = std::nearbyint(value);
  std::string digits = std::to_string(static_cast<long long>(std::fabs(rounded)));
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  if (rounded < 0) grouped.insert(0, "-");
  if (static_cast<int>(grouped.size()) > width) return "%" + grouped;
  return std::string(width - grouped.size(), ' ') + grouped;
}

std::string TotalsText(int files, double bytes) {
  return GroupedNumber(files, 6) + " files found totaling" + GroupedNumber(bytes, 11) + " bytes.";
}

long long MaxFilesFor(long long memoryKB) {
  double entries = (static_cast<double>(memoryKB) * 1024.0 - 80000.0) / 24.0 - 1.0;
  // The default rounding mode rounds halves to even.
  double limit = static_cast<double>(std::numeric_limits<int>::max() - 1);
  return static_cast<long long>(std::nearbyint(std::fmin(entries, limit)));
}

}  // namespace corvane
