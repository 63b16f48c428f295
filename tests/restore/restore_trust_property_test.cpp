// The restore's promises over random cases, each with one host call failing (or every
// call from one on) against targets the user changed, with answers drawn from the seed:
// a target holds its old contents or the backed-up ones, a newer one is replaced only on
// the user's yes, nothing else changes, no scratch file stays, and what was not restored
// was named by a box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "restore/restore_trust_case.h"
#include "support/seed_range.h"

namespace corvane::testing {
namespace {

constexpr std::uint32_t kFirstSeed = 1;
constexpr int kCases = 150;

TEST(RestoreTrustProperty, EveryRestoreKeepsTheTargetsWholeAndTellsWhatItLeft) {
  TrustFindings findings;
  int cases = 0, images = 0, restores = 0, failing = 0, struck = 0, sticky = 0, unhandled = 0,
      targets = 0, multi = 0, spanning = 0, small = 0, lists = 0, wrong = 0, noRoom = 0,
      inPlace = 0, imageTargets = 0, nearlyFull = 0, imageNoRoom = 0, imageInPlace = 0;
  unsigned long long calls = 0;
  // CORVANE_RESTORE_SEED=n looks at one case, CORVANE_RESTORE_SEEDS=first-last runs wide.
  const auto [first, last] =
      ChosenSeeds(kFirstSeed, kCases, "CORVANE_RESTORE_SEED", "CORVANE_RESTORE_SEEDS");
  // CORVANE_RESTORE_EACH=1 prints every case's numbers, to compare a case run among
  // others with the same case run alone.
  const bool each = std::getenv("CORVANE_RESTORE_EACH") != nullptr;
  for (std::uint32_t seed = first; seed >= first && seed <= last; ++seed) {
    std::size_t before = 0;
    for (const auto& [kind, details] : findings.byKind) before += details.size();
    const RestoreCaseStats stats = RunRestoreTrustCase(seed, findings);
    std::size_t after = 0;
    for (const auto& [kind, details] : findings.byKind) after += details.size();
    ++cases;
    failing += after > before ? 1 : 0;
    restores += stats.restored ? 1 : 0;
    images += stats.restored && stats.images ? 1 : 0;
    struck += stats.struck ? 1 : 0;
    sticky += stats.struck && stats.sticky ? 1 : 0;
    unhandled += stats.unhandled ? 1 : 0;
    targets += stats.targets;
    calls += stats.calls;
    multi += stats.restored && stats.multi ? 1 : 0;
    small += stats.restored && stats.smallTarget ? 1 : 0;
    lists += stats.multi ? stats.lists : 0;
    spanning += stats.multi && stats.disks > 1 ? 1 : 0;
    wrong += stats.wrongDisks;
    noRoom += stats.noRoom;
    inPlace += stats.inPlace;
    imageTargets += stats.restored && stats.imageTarget ? 1 : 0;
    nearlyFull += stats.restored && stats.imageTarget && stats.nearlyFull ? 1 : 0;
    imageNoRoom += stats.imageTarget ? stats.noRoom : 0;
    imageInPlace += stats.imageTarget ? stats.inPlace : 0;
    if (each) {
      std::printf(
          "seed %u: %s%s, %d files chosen, %llu host calls%s%s%s\n", seed,
          stats.restored ? "restored" : "no restore", stats.imageTarget ? " onto an image" : "",
          stats.targets, static_cast<unsigned long long>(stats.calls),
          stats.struck ? (stats.sticky ? ", struck for good" : ", struck") : "",
          stats.unhandled ? ", left to the main loop" : "", after > before ? ", finding" : "");
    }
  }
  std::printf(
      "seeds %u-%u: %d cases (%d with a finding), %d restores (%d from images), %d files chosen, "
      "%d faults struck (%d for good), %d failures left to the main loop, %llu host calls\n",
      first, last, cases, failing, restores, images, targets, struck, sticky, unhandled, calls);
  std::printf(
      "%d restores of a set of several disks (%d spanning more than one, %d lists read, %d other "
      "disks put in), %d onto a "
      "small target drive (%d no-room boxes, %d copies in place agreed)\n",
      multi, spanning, lists, wrong, small, noRoom, inPlace);
  std::printf(
      "%d restores onto a FAT12 image floppy (%d of them nearly full; %d no-room boxes, %d copies "
      "in place agreed)\n",
      imageTargets, nearlyFull, imageNoRoom, imageInPlace);
  findings.Print(each);
  EXPECT_TRUE(findings.byKind.empty());
}

}  // namespace
}  // namespace corvane::testing
