// The help document shipped with the program: lines the viewer can show whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace corvane {
namespace {

// The find assertion stops the test before substr could use npos as a length. Bytes are read as
// unsigned because, where plain char is signed, 128 and up would turn negative and fail the check
// against 32.
TEST(HelpText, EveryLineFitsTheViewerAndEndsInCrLf) {
  std::ifstream in(CORVANE_SOURCE_DIR "/data/CRVN.DOC", std::ios::binary);
  ASSERT_TRUE(in) << "data/CRVN.DOC is missing";
  std::string text{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line has no CR LF";
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    ++number;
    std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "line " << number;
    std::string line = text.substr(start, end - start);
    // 59 is the number of text cells in a row of the viewer's window.
    EXPECT_LE(line.size(), 59u) << "line " << number << ": " << line;
    for (unsigned char c : line)
      EXPECT_GE(c, 32) << "line " << number << " holds control code " << int(c);
    start = end + 2;
  }
}

}  // namespace
}  // namespace corvane
