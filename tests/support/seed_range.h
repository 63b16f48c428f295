#pragma once
// The seeds a property test runs: its own, or those the environment names, to look at
// one case (the variable `one` set to n) or to run wide (`range` set to first-last).
#include <cstdint>
#include <cstdlib>

namespace corvane::testing {

struct SeedRange {
  std::uint32_t first = 0, last = 0;
};

inline SeedRange ChosenSeeds(std::uint32_t first, int cases, const char* one, const char* range) {
  SeedRange seeds{first, first + static_cast<std::uint32_t>(cases) - 1};
  if (const char* only = std::getenv(one)) {
    seeds.first = seeds.last = static_cast<std::uint32_t>(std::strtoul(only, nullptr, 10));
  } else if (const char* wide = std::getenv(range)) {
    char* end = nullptr;
    seeds.first = static_cast<std::uint32_t>(std::strtoul(wide, &end, 10));
    seeds.last =
        *end == '-' ? static_cast<std::uint32_t>(std::strtoul(end + 1, nullptr, 10)) : seeds.first;
  }
  return seeds;
}

}  // namespace corvane::testing
