#pragma once
// End-to-end runs of the whole program in the test's own process, driven by a
// headless script (the commands of `corvane --headless`).
//
//   TempFolder dir;
//   HeadlessRun run = RunHeadless(dir, "key Esc\nstatus $DIR/status.txt\n");
//   EXPECT_EQ(run.status, 0) << run.message;
//   EXPECT_THAT(ReadText(dir / "status.txt"), HasSubstr("mode=text"));
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace corvane::testing {

struct HeadlessRun {
  int status = 0;
  std::string message;  // what the program wrote to standard error
};

// Runs the program on `script` with --headless and `options`, in this process, and
// returns its exit status. "$DIR" in the script and in the options stands for `dir`.
// Without a --drive or --floppy option, C: is the folder dir/C and A: a 1440 KB
// floppy drive in dir/A (both made when missing), so a run never touches the home
// folder. The data folders where installed copies of the help document are looked
// for are dir/data/corvane and dir/share/corvane. The script file is written to
// dir/script.txt.
HeadlessRun RunHeadless(const std::filesystem::path& dir, const std::string& script,
                        std::vector<std::string> options = {});

// The whole content of a file ("" when it cannot be read).
std::string ReadText(const std::filesystem::path& file);

// The lines of a text (a `text` command's screen, say), without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace corvane::testing
