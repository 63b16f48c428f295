/*
 * Builds a fresh scratch folder for each test, mounts its "c" and "a" folders as drives, and takes
 * both down afterwards. The helpers work on the host's files directly, past the DOS layer, so
 * tests can set up and check what that layer sees.
 */
#include "dos/dos_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "state.h"

namespace corvane::testing {

namespace fs = std::filesystem;

DosTest::DosTest() {
  std::string pattern = (fs::temp_directory_path() / "corvane-dos-XXXXXX").string();
  // mkdtemp writes the unique name over the X's, so it needs the string's own buffer.
  root_ = ::mkdtemp(pattern.data());
  fs::create_directories(root_ / "c");
  fs::create_directories(root_ / "a");
  DriveSpec c{'C', (root_ / "c").string(), false, false, 1440};
  DriveSpec a{'A', (root_ / "a").string(), false, true, 1440};
  Mount({c, a});
}

DosTest::~DosTest() {
  // The drive state is dropped before the folders under it go.
  M.dos = DosState{};
  std::error_code ignored;
  // Gives back rights a test may have taken from the scratch folder, without which the removal
  // could fail. Errors are ignored, as a destructor must not throw.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

void DosTest::Mount(std::vector<DriveSpec> drives, const std::string& cwd) {
  for (DriveSpec& drive : drives) {
    // Absolute and empty folders pass unchanged.
    if (!drive.hostDir.empty() && drive.hostDir.front() != '/')
      drive.hostDir = Host(drive.hostDir).string();
  }
  MountDrives(drives, Host(cwd).string());
}

void DosTest::MakeFile(const std::string& relative, std::size_t size, char fill) {
  MakeFileWith(relative, std::string(size, fill));
}

void DosTest::MakeFileWith(const std::string& relative, const std::string& bytes) {
  fs::create_directories(Host(relative).parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are in the file on
  // return.
  std::ofstream(Host(relative), std::ios::binary) << bytes;
}

void DosTest::MakeFolder(const std::string& relative) {
  fs::create_directories(Host(relative));
}

std::string DosTest::Contents(const std::string& relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool DosTest::HostExists(const std::string& relative) const {
  std::error_code ignored;
  // The link itself is looked at, so one that leads nowhere still counts as existing.
  return fs::exists(fs::symlink_status(Host(relative), ignored));
}

void DosTest::Stamp(const std::string& relative, std::time_t when) {
  timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Host(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

}  // namespace corvane::testing
