#include "dos/names.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace corvane {

namespace {

char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr std::array<bool, 256> kDosNameChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0x21; c < 0x7F; ++c) table[c] = true;
  for (char c : std::string_view("\"*+,./:;<=>?[\\]|"))
    table[static_cast<unsigned char>(c)] = false;
  return table;
}();

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

bool IsDosNameChar(unsigned char c) {
  return kDosNameChars[c];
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
      clean += UpperChar(ch);
    } else {
      clean += '_';
    }
  }
  return clean;
}

// What an alias is made of: the cleaned name before the last dot and up to three
// cleaned characters after it.
struct AliasStem {
  std::string base;
  std::string ext;
};

AliasStem StemOf(const std::string& host) {
  std::string_view rest(host);
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  std::size_t dot = rest.rfind('.');
  AliasStem stem{CleanPart(rest.substr(0, dot)),
                 dot == std::string_view::npos ? "" : CleanPart(rest.substr(dot + 1))};
  if (stem.base.empty()) stem.base = "_";
  stem.base.resize(std::min<std::size_t>(stem.base.size(), 7));
  stem.ext.resize(std::min<std::size_t>(stem.ext.size(), 3));
  return stem;
}

std::string Alias(const AliasStem& stem, int number) {
  std::string tail = "~" + std::to_string(number);
  std::string alias = stem.base.substr(0, 8 - tail.size()) + tail;
  if (!stem.ext.empty()) alias += "." + stem.ext;
  return alias;
}

}  // namespace

std::vector<std::string> DosNames(const std::vector<std::string>& hostNames) {
  std::vector<std::size_t> order(hostNames.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });
  std::vector<std::string> dos(hostNames.size());
  std::unordered_set<std::string> taken;
  for (std::size_t i : order) {
    if (!IsValidDosName(hostNames[i])) continue;
    std::string upper = UpperAscii(hostNames[i]);
    if (taken.insert(upper).second) dos[i] = std::move(upper);
  }
  // The next number to try for each stem, so that many aliases of one stem stay cheap.
  std::unordered_map<std::string, int> nextNumber;
  for (std::size_t i : order) {
    if (!dos[i].empty()) continue;
    AliasStem stem = StemOf(hostNames[i]);
    int& n = nextNumber[stem.base + "." + stem.ext];
    for (;;) {
      std::string alias = Alias(stem, ++n);
      if (taken.insert(alias).second) {
        dos[i] = std::move(alias);
        break;
      }
    }
  }
  return dos;
}

void FcbFieldsInto(std::string_view name, char* fields) {
  std::fill(fields, fields + 11, ' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), fields);
    return;
  }
  std::size_t dot = name.find('.');
  auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(fields + at + i, fields + at + width, '?');
        return;
      }
      fields[at + i] = UpperChar(part[i]);
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
}

std::string FcbFields(std::string_view name) {
  std::string fields(11, ' ');
  FcbFieldsInto(name, fields.data());
  return fields;
}

std::string FcbName(const std::string& fields) {
  auto trimmed = [&](std::size_t at, std::size_t width) {
    std::string part = fields.substr(at, width);
    part.erase(part.find_last_not_of(' ') + 1);
    return part;
  };
  std::string name = trimmed(0, 8);
  std::string ext = trimmed(8, 3);
  return ext.empty() ? name : name + "." + ext;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool FcbMatch(const std::string& patternFields, std::string_view name) {
  char fields[11];
  FcbFieldsInto(name, fields);
  for (std::size_t i = 0; i < 11; ++i) {
    if (patternFields[i] != '?' && patternFields[i] != fields[i]) return false;
  }
  return true;
}

}  // namespace corvane
