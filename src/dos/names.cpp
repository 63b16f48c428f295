#include "dos/names.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
  UpperInPlace(upper);
  return upper;
}

void UpperInPlace(std::string& text) {
  for (char& c : text) c = UpperChar(c);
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

constexpr std::uint32_t kHashDigits = 5;
constexpr std::uint32_t kAliasValues = 36 * 36 * 36 * 36 * 36;  // 36 ^ kHashDigits

// The first `count` characters DOS allows in part, upper-cased.
std::string Allowed(std::string_view part, std::size_t count) {
  std::string kept;
  for (char c : part) {
    if (kept.size() == count) break;
    if (IsDosNameChar(static_cast<unsigned char>(c))) kept += UpperChar(c);
  }
  return kept;
}

// FNV-1a: the same on every run and every machine.
std::uint64_t NameHash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

// What an alias is made of besides its hash: two characters and the extension.
struct AliasStem {
  std::string lead;
  std::string ext;
};

AliasStem StemOf(std::string_view host) {
  std::string_view rest = host;
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  std::size_t dot = rest.rfind('.');
  AliasStem stem{Allowed(rest.substr(0, dot), 2),
                 dot == std::string_view::npos ? "" : Allowed(rest.substr(dot + 1), 3)};
  stem.lead.resize(2, '_');
  return stem;
}

std::string Alias(const AliasStem& stem, std::uint32_t value) {
  std::string alias = stem.lead + "~";
  char digits[kHashDigits];
  for (std::uint32_t i = kHashDigits; i-- > 0; value /= 36) {
    std::uint32_t digit = value % 36;
    digits[i] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
  }
  alias.append(digits, kHashDigits);
  if (!stem.ext.empty()) alias += "." + stem.ext;
  return alias;
}

std::uint32_t FirstValue(std::string_view host) {
  return static_cast<std::uint32_t>(NameHash(host) % kAliasValues);
}

}  // namespace

std::string AliasOf(std::string_view hostName) {
  return Alias(StemOf(hostName), FirstValue(hostName));
}

bool IsAliasShaped(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.size() != 3 + kHashDigits || base[2] != '~') return false;
  return std::all_of(base.begin() + 3, base.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); });
}

std::vector<std::string> DosNames(const std::vector<std::string>& hostNames) {
  // The upper-case form of each valid 8.3 name ("" for the others): a folder of names
  // that already are their own upper-case forms needs nothing more.
  std::vector<std::string> dos(hostNames.size());
  bool allPlain = true;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!IsValidDosName(hostNames[i])) {
      allPlain = false;
      continue;
    }
    dos[i] = UpperAscii(hostNames[i]);
    allPlain = allPlain && dos[i] == hostNames[i];
  }
  if (allPlain) return dos;
  std::unordered_map<std::string_view, int> sameUpper;
  sameUpper.reserve(hostNames.size());
  for (const std::string& upper : dos)
    if (!upper.empty()) ++sameUpper[upper];
  std::unordered_set<std::string> taken;
  std::vector<std::size_t> aliased;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    // A name in upper case is always its own; another keeps its upper-case form
    // unless a name of the folder shares it.
    if (!dos[i].empty() && (dos[i] == hostNames[i] || sameUpper[dos[i]] == 1)) continue;
    aliased.push_back(i);
  }
  for (std::size_t i : aliased) dos[i].clear();
  if (aliased.empty()) return dos;
  taken.reserve(hostNames.size());
  for (const std::string& name : dos)
    if (!name.empty()) taken.insert(name);
  // A clash (two aliases, or an alias and a real name) moves the later name in byte
  // order on along its sequence, so the same folder always shows the same names.
  std::sort(aliased.begin(), aliased.end(),
            [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });
  for (std::size_t i : aliased) {
    AliasStem stem = StemOf(hostNames[i]);
    for (std::uint32_t value = FirstValue(hostNames[i]);; value = (value + 1) % kAliasValues) {
      std::string alias = Alias(stem, value);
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
  // Each field without its trailing blanks, made in place in the one string.
  auto width = [&](std::size_t at, std::size_t count) {
    while (count > 0 && fields[at + count - 1] == ' ') --count;
    return count;
  };
  const std::size_t base = width(0, 8), ext = width(8, 3);
  std::string name(fields, 0, base);
  if (ext != 0) name.append(1, '.').append(fields, 8, ext);
  return name;
}

bool HasWildcards(std::string_view name) {
  // A plain loop: find_first_of looks each character up in the set with a call of its own.
  return std::any_of(name.begin(), name.end(), [](char c) { return c == '*' || c == '?'; });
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
