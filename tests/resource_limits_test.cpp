// Under a small descriptor limit (64) and a small address space (256 MB), a backup of a
// 2,000-folder tree and a Restore All of a large catalogue either do all their work or
// stop with a box that says why: nothing is skipped unseen.
//
// The catalogue has CORVANE_RESTORE_RECORDS records, 20,000 unless the variable says
// otherwise, so that the suite stays fast. The full size is run by hand:
//   CORVANE_RESTORE_RECORDS=1000000 build/corvane_tests --gtest_filter='ResourceLimits.*'
// A sanitizer build reserves far more address space than it uses: there only the
// descriptor limit applies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "operations.h"
#include "restore/restore.h"
#include "restore/restore_fixture.h"
#include "state.h"
#include "support/fake_host.h"
#include "support/headless.h"
#include "ui/input.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempFolder;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimited = false;
#else
constexpr bool kAddressSpaceLimited = true;
#endif

// The process's limits lowered for the life of the object, then put back.
class Limits {
 public:
  Limits() {
    Lower(RLIMIT_NOFILE, 64, files_);
    if (kAddressSpaceLimited) Lower(RLIMIT_AS, 256ull << 20, space_);
  }
  ~Limits() {
    ::setrlimit(RLIMIT_NOFILE, &files_);
    if (kAddressSpaceLimited) ::setrlimit(RLIMIT_AS, &space_);
  }

 private:
  static void Lower(int resource, rlim_t to, rlimit& saved) {
    ::getrlimit(resource, &saved);
    rlimit lower = saved;
    lower.rlim_cur = std::min<rlim_t>(to, saved.rlim_max);
    ::setrlimit(resource, &lower);
  }
  rlimit files_{}, space_{};
};

bool MainWindow(const std::string& screen) {
  return screen.find("Remove Filter") != std::string::npos;
}

// A chain 100 folders deep, then folders of 40 below C:\T, 2,000 with T itself, each
// holding F.TXT with the folder's path below T as its bytes (so the copies' names clash).
void MakeTree(const fs::path& t) {
  fs::path deep = t;
  std::vector<fs::path> folders = {t};
  for (int i = 0; i < 99; ++i) folders.push_back(deep /= "Z");
  for (int top = 0; folders.size() < 2000; ++top) {
    fs::path a = t / ("A" + std::to_string(top));
    folders.push_back(a);
    for (int sub = 0; sub < 40 && folders.size() < 2000; ++sub)
      folders.push_back(a / ("B" + std::to_string(sub)));
  }
  fs::create_directories(deep);
  for (const fs::path& folder : folders) {
    fs::create_directories(folder);
    std::ofstream(folder / "F.TXT", std::ios::binary) << fs::relative(folder, t).string();
  }
}

TEST(ResourceLimits, ABackupOfTwoThousandFoldersCopiesEveryFileOrSaysWhy) {
  TempFolder dir;
  MakeTree(dir / "C" / "T");
  fs::create_directories(dir / "D" / "BK");
  fs::create_directories(dir / "A");
  testing::HeadlessRun run;
  {
    Limits limits;
    run = testing::RunHeadless(
        dir,
        "clock 2020-01-01 12:00:00\nkey Alt+B\nkey F6\ntype T\nkey Tab\nkey Tab\nkey Tab\n"
        "key Backspace\nkey Backspace\nkey Backspace\ntype D:\\BK\nkey Enter\n"
        "text $DIR/end.txt\n",
        {"--drive", "C=$DIR/C", "--drive", "D=$DIR/D", "--floppy", "A=$DIR/A"});
  }
  ASSERT_EQ(run.status, 0) << run.message;
  const std::string screen = ReadText(dir / "end.txt");
  std::ifstream catalogue(dir / "D" / "BK" / "FILELIST.CRV", std::ios::binary);
  int records = 0;
  for (std::string path, stored; std::getline(catalogue, path) && std::getline(catalogue, stored);
       ++records) {
    path.pop_back();  // the CR
    stored.pop_back();
    // C:\T\A1\B2\F.TXT holds A1/B2 (C:\T\F.TXT holds ".").
    std::string folder = path.substr(4, path.size() - 4 - 6);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    EXPECT_EQ(ReadText(dir / "D" / "BK" / stored), folder.empty() ? "." : folder.substr(1)) << path;
  }
  if (records != 2000) {
    EXPECT_FALSE(MainWindow(screen))
        << "the backup made " << records << " records of 2000 files and said nothing";
    std::printf("The backup stopped with this screen:\n%s", screen.c_str());
  }
}

int RecordsToRestore() {
  const char* n = std::getenv("CORVANE_RESTORE_RECORDS");
  return n != nullptr ? std::atoi(n) : 20000;
}

// The records restore into folders of 1,000 files C:\R\Dnnnn from 1,000 stored copies
// Snnn.DAT ("stored nnn"), so that the backup stays small; every target is missing.
void MakeBackup(const fs::path& bk, int records) {
  fs::create_directories(bk);
  for (int k = 0; k < 1000; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "S%03d.DAT", k);
    std::ofstream(bk / name, std::ios::binary) << "stored " << k;
  }
  std::ofstream catalogue(bk / "FILELIST.CRV", std::ios::binary);
  char line[64];
  for (int i = 0; i < records; ++i) {
    std::snprintf(line, sizeof line, "C:\\R\\D%04d\\F%03d.TXT\r\nS%03d.DAT\r\n", i / 1000, i % 1000,
                  i % 1000);
    catalogue << line;
  }
}

TEST(ResourceLimits, RestoreAllOfALargeCatalogueRestoresEveryFileOrSaysWhy) {
  const int records = RecordsToRestore();
  TempFolder dir;
  MakeBackup(dir / "D" / "BK", records);
  fs::create_directories(dir / "C");
  testing::FakeHost host;
  host.idleLimit = 5;
  MountDrives({{'C', (dir / "C").string()}, {'D', (dir / "D").string()}}, (dir / "C").string());
  for (const std::string& key : {kBackspace, kBackspace, kBackspace}) host.Key(key);
  host.Type("D:\\BK");
  host.Key(kEnter);
  host.Key(AltKey('A'));
  bool ended = true;
  {
    Limits limits;
    try {
      RestoreFiles();
    } catch (const HostEnd&) {
      ended = false;  // a box waits for an answer
    }
  }
  int restored = 0, wrong = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "C")) {
    if (!entry.is_regular_file()) continue;
    ++restored;
    std::string name = entry.path().stem().string();  // Fnnn
    if (ReadText(entry.path()) != "stored " + std::to_string(std::stoi(name.substr(1)))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  if (restored != records) {
    std::string screen = testing::ScreenText();
    EXPECT_FALSE(ended) << "Restore All restored " << restored << " of " << records
                        << " files and said nothing";
    std::printf("Restore All stopped with this screen:\n%s", screen.c_str());
  }
}

}  // namespace
}  // namespace corvane
