#include "dos/names.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace corvane {

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool IsDosNameChar(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(c)) ==
         std::string_view::npos;
}

bool IsValidDosName(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(),
                       [](char c) { return IsDosNameChar(static_cast<unsigned char>(c)); });
  };
  return valid(base) && valid(ext);
}

namespace {

// A host name part reduced to DOS characters: blanks and dots dropped, each other
// character DOS cannot show (a whole UTF-8 sequence counts as one) becomes "_".
std::string CleanPart(std::string_view part) {
  std::string clean;
  for (char ch : part) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      if ((c & 0xC0) != 0x80) clean += '_';
    } else if (c == ' ' || c == '.') {
      continue;
    } else if (IsDosNameChar(c)) {
      clean += UpperAscii(std::string_view(&ch, 1));
    } else {
      clean += '_';
    }
  }
  return clean;
}

std::string Alias(const std::string& host, int number) {
  std::string_view rest(host);
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  std::size_t dot = rest.rfind('.');
  std::string base = CleanPart(rest.substr(0, dot));
  std::string ext = dot == std::string_view::npos ? "" : CleanPart(rest.substr(dot + 1));
  if (base.empty()) base = "_";
  std::string tail = "~" + std::to_string(number);
  std::string alias = base.substr(0, 8 - tail.size()) + tail;
  if (!ext.empty()) alias += "." + ext.substr(0, 3);
  return alias;
}

}  // namespace

std::vector<std::string> DosNames(const std::vector<std::string>& hostNames) {
  std::vector<std::size_t> order(hostNames.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });
  std::vector<std::string> dos(hostNames.size());
  std::set<std::string> taken;
  for (std::size_t i : order) {
    if (!IsValidDosName(hostNames[i])) continue;
    std::string upper = UpperAscii(hostNames[i]);
    if (taken.insert(upper).second) dos[i] = std::move(upper);
  }
  for (std::size_t i : order) {
    if (!dos[i].empty()) continue;
    for (int n = 1;; ++n) {
      std::string alias = Alias(hostNames[i], n);
      if (taken.insert(alias).second) {
        dos[i] = std::move(alias);
        break;
      }
    }
  }
  return dos;
}

std::string FcbFields(std::string_view name) {
  std::string fields(11, ' ');
  if (name == "." || name == "..") {
    fields.replace(0, name.size(), name);
    return fields;
  }
  std::size_t dot = name.find('.');
  auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        for (std::size_t j = i; j < width; ++j) fields[at + j] = '?';
        return;
      }
      fields[at + i] = part[i];
    }
  };
  fill(UpperAscii(name.substr(0, dot)), 0, 8);
  if (dot != std::string_view::npos) fill(UpperAscii(name.substr(dot + 1)), 8, 3);
  return fields;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool FcbMatch(const std::string& patternFields, std::string_view name) {
  std::string fields = FcbFields(name);
  for (std::size_t i = 0; i < 11; ++i) {
    if (patternFields[i] != '?' && patternFields[i] != fields[i]) return false;
  }
  return true;
}

}  // namespace corvane
