// The backup's two promises over random cases: nothing of the user's is destroyed, and
// every catalogue record names a complete copy of its file unless the user was shown a
// failure for it; a backup that ended well holds a copy of every file it selects; then
// every disk restored gives back what was backed up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backup/trust_case.h"
#include "support/seed_range.h"

namespace corvane::testing {
namespace {

constexpr std::uint32_t kFirstSeed = 1;
constexpr int kCases = 300;

TEST(TrustProperty, EveryCaseKeepsBothPromisesAndRestoresWhatWasBackedUp) {
  TrustFindings findings;
  TrustCaseStats total;
  int cases = 0, failing = 0;
  // CORVANE_TRUST_SEED=n looks at one case, CORVANE_TRUST_SEEDS=first-last runs wide.
  const auto [first, last] =
      ChosenSeeds(kFirstSeed, kCases, "CORVANE_TRUST_SEED", "CORVANE_TRUST_SEEDS");
  // CORVANE_TRUST_EACH=1 prints every case's numbers, to compare a case run among
  // others with the same case run alone.
  const bool each = std::getenv("CORVANE_TRUST_EACH") != nullptr;
  for (std::uint32_t seed = first; seed >= first && seed <= last; ++seed) {
    std::size_t before = 0;
    for (const auto& [kind, details] : findings.byKind) before += details.size();
    TrustCaseStats stats = RunTrustCase(seed, findings);
    std::size_t after = 0;
    for (const auto& [kind, details] : findings.byKind) after += details.size();
    ++cases;
    failing += after > before ? 1 : 0;
    total.backups += stats.backups;
    total.faultsStruck += stats.faultsStruck;
    total.unhandled += stats.unhandled;
    total.calls += stats.calls;
    total.judged += stats.judged;
    total.selected += stats.selected;
    if (each) {
      std::printf("seed %u: %d backups, %d faults struck, %d unhandled, %llu host calls%s\n", seed,
                  stats.backups, stats.faultsStruck, stats.unhandled,
                  static_cast<unsigned long long>(stats.calls), after > before ? ", finding" : "");
    }
  }
  std::printf(
      "seeds %u-%u: %d cases (%d with a finding), %d backups, %d faults struck, %d failures left "
      "to the main loop, %llu host calls; %d backups ended well, holding %d files to the "
      "selection\n",
      first, last, cases, failing, total.backups, total.faultsStruck, total.unhandled,
      static_cast<unsigned long long>(total.calls), total.judged, total.selected);
  findings.Print(each);
  EXPECT_TRUE(findings.byKind.empty());
}

}  // namespace
}  // namespace corvane::testing
