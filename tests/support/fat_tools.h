#pragma once
// The packaged FAT tools (mtools, dosfstools) as judges of the images the program
// writes, and as makers of the images it reads.
#include <string>
#include <vector>

namespace corvane::testing {

// Whether mformat, mcopy, mdir, mmd, mattrib, fsck.fat and mkfs.fat are all there.
bool HaveFatTools();

struct ShellRun {
  int status = 0;
  std::string output;  // standard output and error
};
// Runs a command through the shell, mtools told to take images of any geometry; the
// output holds what it wrote to standard error too unless told otherwise.
ShellRun Shell(const std::string& command, bool withErrors = true);
std::string Quoted(const std::string& text);

// What `fsck.fat -n` reports beyond its banner and its summary: empty for a clean image.
std::vector<std::string> FsckFindings(const std::string& image);
// The same, with the clusters its summary counts as used and as the disk's (-1 when it
// gives no summary).
struct FsckReport {
  std::vector<std::string> findings;
  long usedClusters = -1;
  long totalClusters = -1;
};
FsckReport Fsck(const std::string& image);
// Whether the findings are at most clusters that no file owns.
bool OnlyLostClusters(const std::vector<std::string>& findings);
// The findings of fsck.fat that count against an image: none when it is clean, or when
// it has only clusters that no file owns and those are allowed (after a failed call).
std::vector<std::string> FsckFaults(const std::string& image, bool lostAllowed);

// The 8.3 names of a directory of an image as `mdir` lists them, "." and ".." left out.
std::vector<std::string> MdirNames(const std::string& image, const std::string& dir = "::/");
// A file of an image as `mcopy` extracts it.
std::string McopyOut(const std::string& image, const std::string& path);
// Every file and folder of an image into the host folder `into` (made afresh), with
// their times; false when mcopy fails.
bool McopyTreeOut(const std::string& image, const std::string& into);
// Host files and folders (with all they hold) into a folder of an image, with their
// times.
bool McopyIn(const std::string& image, const std::vector<std::string>& hostPaths,
             const std::string& dir = "::/");
// A blank image of this size made by mformat (over any file there).
bool MformatBlank(const std::string& image, int sizeKB);
// A blank image holding what the host folder `tree` holds, with the files' times.
bool MformatTree(const std::string& image, int sizeKB, const std::string& tree);
// Removes a file of an image, as `mdel` does.
bool Mdel(const std::string& image, const std::string& path);

}  // namespace corvane::testing
