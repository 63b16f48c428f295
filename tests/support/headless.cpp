/*
 * Runs the program's main function inside the test process on a script file and collects its exit
 * status and error output. RunHeadless fills in the folder names, supplies default drives, writes
 * the script, redirects the data folders for the length of the call and then puts the environment
 * back. ReadText and Lines help a test examine the files a run leaves behind.
 */
#include "support/headless.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "app/corvane_main.h"

namespace corvane::testing {

namespace {

std::string WithDir(std::string text, const std::string& dir) {
  for (std::size_t at = text.find("$DIR"); at != std::string::npos;
       at = text.find("$DIR", at + dir.size()))
    text.replace(at, 4, dir);
  return text;
}

}  // namespace

HeadlessRun RunHeadless(const std::filesystem::path& dir, const std::string& script,
                        std::vector<std::string> options) {
  const std::string d = dir.string();
  bool drives = false;
  for (std::string& o : options) {
    o = WithDir(o, d);
    drives = drives || o.rfind("--drive", 0) == 0 || o.rfind("--floppy", 0) == 0;
  }
  if (!drives) {
    std::filesystem::create_directories(dir / "C");
    std::filesystem::create_directories(dir / "A");
    options.insert(options.end(), {"--drive", "C=" + d + "/C", "--floppy", "A=" + d + "/A"});
  }
  std::filesystem::path scriptFile = dir / "script.txt";
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before the program opens it.
  std::ofstream(scriptFile, std::ios::binary) << WithDir(script, d);

  std::vector<std::string> args = {"corvane", "--headless", scriptFile.string()};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change from here on. The closing
  // null is not counted in the argument count.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Installed copies of the help document on this machine stay out of the run: its
  // data folders are dir/data and dir/share, which a test may fill.
  std::optional<std::string> dataHome, dataDirs;
  // Copied into strings, because setenv may invalidate what getenv returned. An unset variable
  // stays empty here and is unset again afterwards.
  if (const char* v = getenv("XDG_DATA_HOME")) dataHome = v;
  if (const char* v = getenv("XDG_DATA_DIRS")) dataDirs = v;
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (dir / "share").c_str(), 1);

  HeadlessRun run;
  ::testing::internal::CaptureStderr();
  run.status = CorvaneMain(static_cast<int>(args.size()), argv.data());
  run.message = ::testing::internal::GetCapturedStderr();
  dataHome ? setenv("XDG_DATA_HOME", dataHome->c_str(), 1) : unsetenv("XDG_DATA_HOME");
  dataDirs ? setenv("XDG_DATA_DIRS", dataDirs->c_str(), 1) : unsetenv("XDG_DATA_DIRS");
  return run;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace corvane::testing
