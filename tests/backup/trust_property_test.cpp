// The backup's two promises over random cases: nothing of the user's is destroyed, and
// every catalogue record names a complete copy of its file unless the user was shown a
// failure for it; then every disk restored gives back what was backed up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "backup/trust_case.h"

namespace corvane::testing {
namespace {

constexpr std::uint32_t kFirstSeed = 1;
constexpr int kCases = 300;

TEST(TrustProperty, EveryCaseKeepsBothPromisesAndRestoresWhatWasBackedUp) {
  TrustFindings findings;
  TrustCaseStats total;
  int failing = 0;
  // CORVANE_TRUST_SEED=n runs case n alone, to look at it.
  const char* only = std::getenv("CORVANE_TRUST_SEED");
  for (int n = 0; n < kCases; ++n) {
    if (only != nullptr && kFirstSeed + n != static_cast<std::uint32_t>(std::atoi(only))) continue;
    std::size_t before = 0;
    for (const auto& [kind, details] : findings.byKind) before += details.size();
    TrustCaseStats stats = RunTrustCase(kFirstSeed + n, findings);
    std::size_t after = 0;
    for (const auto& [kind, details] : findings.byKind) after += details.size();
    failing += after > before ? 1 : 0;
    total.backups += stats.backups;
    total.faultsStruck += stats.faultsStruck;
    total.unhandled += stats.unhandled;
    total.calls += stats.calls;
  }
  std::printf(
      "%d cases (%d with a finding), %d backups, %d faults struck, %d failures left to the main "
      "loop, "
      "%llu host calls\n",
      kCases, failing, total.backups, total.faultsStruck, total.unhandled,
      static_cast<unsigned long long>(total.calls));
  for (const auto& [kind, details] : findings.byKind) {
    std::printf("%5zu  %s\n", details.size(), kind.c_str());
    for (std::size_t i = 0; i < details.size() && i < 3; ++i)
      std::printf("         %s\n", details[i].c_str());
  }
  EXPECT_TRUE(findings.byKind.empty());
}

}  // namespace
}  // namespace corvane::testing
