// Every input of the fuzz corpus (the seeds and each input that once broke a reader)
// through its target's entry function, so that a regression shows without a fuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"

namespace corvane::fuzz {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* reader;  // the corpus folder and the target's name after fuzz_
  int (*entry)(const std::uint8_t*, std::size_t);
};

const Case kReaders[] = {
    {"catalogue", FuzzCatalogue},
    {"filter_file", FuzzFilterFile},
    {"help_document", FuzzHelpDocument},
    {"script", FuzzScript},
    {"options", FuzzOptions},
    {"font", FuzzFont},
    {"dos_paths", FuzzDosPaths},
    {"fat12", FuzzFat12},
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.reader;
}

class CorpusReplay : public ::testing::TestWithParam<Case> {};

TEST_P(CorpusReplay, EveryInputKeepsTheReadersPromises) {
  const fs::path folder = fs::path(CORVANE_SOURCE_DIR) / "tests/fuzz/corpus" / GetParam().reader;
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(folder)) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  EXPECT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    std::ifstream in(input, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    try {
      GetParam().entry(bytes.data(), bytes.size());
    } catch (const FuzzFailure& failure) {
      ADD_FAILURE() << failure.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, CorpusReplay, ::testing::ValuesIn(kReaders),
                         [](const auto& info) { return std::string(info.param.reader); });

}  // namespace
}  // namespace corvane::fuzz
