// A start of the program removes the scratch files that a killed run left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/headless.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

TEST(LeftoverScratch, TheNextStartRemovesTheScratchFilesOfAKilledRun) {
  TempFolder dir;
  // The folders must exist first, as an ofstream creates no directories.
  fs::create_directories(dir / "C");
  fs::create_directories(dir / "data" / "corvane");
  const fs::path scratch = dir / "C" / ".crvn-scratch-1-2-3-4.tmp";
  std::ofstream(scratch) << "half a copy";
  std::ofstream(dir / "C" / "KEEP.TXT") << "a user's file";
  // The list names KEEP.TXT beside the scratch file, which shows that being listed is not enough
  // for a file to be removed. The list itself must be gone after the start as well.
  std::ofstream(dir / "data" / "corvane" / "scratch-1.lst")
      << scratch.string() << "\n"
      << (dir / "C" / "KEEP.TXT").string() << "\n";
  HeadlessRun run = RunHeadless(dir, "key Esc\n");
  ASSERT_EQ(run.status, 0) << run.message;
  EXPECT_FALSE(fs::exists(scratch));
  EXPECT_TRUE(fs::exists(dir / "C" / "KEEP.TXT"));
  EXPECT_FALSE(fs::exists(dir / "data" / "corvane" / "scratch-1.lst"));
}

}  // namespace
}  // namespace corvane::testing
