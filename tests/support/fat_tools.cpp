/*
 * Builds command lines for mtools and fsck.fat, runs them through the shell and turns their output
 * or exit status into values a test can check. Every command passes through Shell, and paths go
 * through Quoted first, because the shell would otherwise split or expand them. The fsck functions
 * build on each other: Fsck parses the report, FsckFindings keeps its unexpected lines and
 * FsckFaults decides which of them count.
 */
#include "support/fat_tools.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace corvane::testing {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
  // added and the string reopened: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ShellRun Shell(const std::string& command, bool withErrors) {
  ShellRun run;
  // The settings in front and the redirection behind apply to one simple command; in a pipeline or
  // list they would not reach all the parts.
  std::string full =
      "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null " + command + (withErrors ? " 2>&1" : " 2>/dev/null");
  FILE* pipe = ::popen(full.c_str(), "r");
  if (pipe == nullptr) return {-1, "cannot run " + command};
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    run.output.append(buffer.data(), got);
  int status = ::pclose(pipe);
  // A command ended by a signal has no exit code and is reported as -1, like one that could not be
  // started.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool HaveFatTools() {
  return Shell("command -v mformat mcopy mdir mmd mattrib fsck.fat mkfs.fat").status == 0;
}

FsckReport Fsck(const std::string& image) {
  FsckReport report;
  // The exit status is not looked at. If the tool cannot run, the shell's error message is not a
  // routine line and so becomes a finding.
  std::istringstream lines(Shell("fsck.fat -n " + Quoted(image)).output);
  for (std::string line; std::getline(lines, line);) {
    // The summary: "IMAGE: 3 files, 12/2847 clusters".
    std::size_t files = line.find(" files, ");
    if (files != std::string::npos) {
      // Skips the 8 characters of " files, ", so "12/2847 clusters" gives 12, the slash and 2847.
      std::istringstream counts(line.substr(files + 8));
      char slash = 0;
      if (!(counts >> report.usedClusters >> slash >> report.totalClusters) || slash != '/')
        report.usedClusters = report.totalClusters = -1;
    }
    bool routine = line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
                   line == "Leaving filesystem unchanged." || files != std::string::npos;
    if (!routine) report.findings.push_back(line);
  }
  return report;
}

std::vector<std::string> FsckFindings(const std::string& image) {
  return Fsck(image).findings;
}

// An empty list passes too. The text matched stops before the plural s, so one cluster and several
// are both recognised.
bool OnlyLostClusters(const std::vector<std::string>& findings) {
  for (const std::string& line : findings) {
    bool lost =
        line.rfind("Reclaimed ", 0) == 0 && line.find(" unused cluster") != std::string::npos;
    if (!lost) return false;
  }
  return true;
}

std::vector<std::string> FsckFaults(const std::string& image, bool lostAllowed) {
  std::vector<std::string> findings = FsckFindings(image);
  // All or nothing: a single finding of another kind keeps the lost cluster lines in the result as
  // well.
  if (lostAllowed && OnlyLostClusters(findings)) findings.clear();
  return findings;
}

std::vector<std::string> MdirNames(const std::string& image, const std::string& dir) {
  std::vector<std::string> names;
  std::istringstream lines(Shell("mdir -a -i " + Quoted(image) + " " + Quoted(dir)).output);
  for (std::string line; std::getline(lines, line);) {
    // An entry: NAME (8 columns), a blank, EXT (3 columns); other lines start blank.
    if (line.size() < 12 || line[0] == ' ' || line[8] != ' ') continue;
    std::string name = line.substr(0, 8), ext = line.substr(9, 3);
    // For a field of blanks only, npos + 1 wraps to 0 and the whole field is erased. "README  "
    // and "TXT" become README.TXT.
    name.erase(name.find_last_not_of(' ') + 1);
    ext.erase(ext.find_last_not_of(' ') + 1);
    if (name == "." || name == "..") continue;
    names.push_back(ext.empty() ? name : name + "." + ext);
  }
  return names;
}

std::string McopyOut(const std::string& image, const std::string& path) {
  // Error text is kept out so that it cannot mix with the file's bytes. The status is dropped, so
  // a failed copy can look like an empty file.
  return Shell("mcopy -n -i " + Quoted(image) + " " + Quoted(path) + " -", false).output;
}

bool McopyTreeOut(const std::string& image, const std::string& into) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(into).parent_path(), error);
  // The root copied as a whole becomes `into`, made afresh.
  std::filesystem::remove_all(into, error);
  return Shell("mcopy -s -m -n -i " + Quoted(image) + " ::/ " + Quoted(into)).status == 0;
}

bool McopyIn(const std::string& image, const std::vector<std::string>& hostPaths,
             const std::string& dir) {
  // mcopy needs at least one source; an empty tree in MformatTree ends up here.
  if (hostPaths.empty()) return true;
  std::string command = "mcopy -s -m -i " + Quoted(image);
  for (const std::string& path : hostPaths) command += " " + Quoted(path);
  return Shell(command + " " + Quoted(dir)).status == 0;
}

bool MformatBlank(const std::string& image, int sizeKB) {
  std::error_code ignored;
  std::filesystem::remove(image, ignored);
  return Shell("mformat -C -f " + std::to_string(sizeKB) + " -i " + Quoted(image) + " ::").status ==
         0;
}

bool MformatTree(const std::string& image, int sizeKB, const std::string& tree) {
  std::vector<std::string> entries;
  // Only the top level is listed, since mcopy -s brings in what the folders hold.
  for (const auto& entry : std::filesystem::directory_iterator(tree))
    entries.push_back(entry.path().string());
  return MformatBlank(image, sizeKB) && McopyIn(image, entries);
}

bool Mdel(const std::string& image, const std::string& path) {
  return Shell("mdel -i " + Quoted(image) + " " + Quoted(path)).status == 0;
}

}  // namespace corvane::testing
