// The help viewers over FakeHost, with the document on a mounted C: drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos.h"
#include "operations.h"
#include "state.h"
#include "support/fake_host.h"
#include "support/headless.h"
#include "ui/buttons.h"
#include "ui/input.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::Pixels;
using testing::RowText;

// The 59 text cells of a window line (rows 4 to 19, from column 10), trailing blanks
// removed.
std::string Shown(int row) {
  // Column 10 is index 9, so the slice covers columns 10 to 68. The length test matters because
  // substr throws when its start lies past the end of the string, and a row of nine characters or
  // fewer has nothing in the window anyway.
  std::string text = RowText(row);
  text = text.size() > 9 ? text.substr(9, 59) : "";
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MountDrives({{'C', dir.path().string()}}, dir.path().string());
    M.printer = (dir / "printed").string();
  }

  // Opening the stream truncates the file, so a test may call this again to replace the document;
  // 0 lines leave an empty file, not a missing one. Binary mode keeps each CR LF as written.
  void Numbered(int lines, const std::string& name = "CRVN.DOC") {
    std::ofstream out(dir / name, std::ios::binary);
    for (int i = 1; i <= lines; ++i) out << "Line " << i << "\r\n";
  }
  // A click, pressed and released over (x, y), for the next button poll: the reads
  // before it and its hold take the samples.
  void Click(int x, int y) {
    for (int i = 0; i < 5; ++i) host.QueueMouse({x, y, true, false});
    host.SetMouse(x, y, false);
  }
  // Checks, at the next waiting poll, that the window shows lines first..first+15.
  void ExpectTop(int first) {
    host.Then([first] {
      for (int row = 4; row <= 19; ++row)
        EXPECT_EQ(Shown(row), "Line " + std::to_string(first + row - 4)) << "row " << row;
    });
  }
  std::string Printed() { return testing::ReadText(dir / "printed"); }
  // What printing a document of these lines sends.
  static std::string Expected(int lines) {
    std::string bytes;
    for (int i = 1; i <= lines; ++i) {
      std::string line = "Line " + std::to_string(i);
      line.resize(59, ' ');
      bytes += line + "\r\n";
    }
    return bytes + std::string(59, '\0') + "\r\n" + "\f\r\n";
  }

  FakeHost host;
  corvane::testing::TempFolder dir;
};

// All keys and checks are queued first and play out in order once HelpViewer runs. A page moves 15
// lines, one less than the 16 shown, so one line stays in view: 1, 16, 31. End stops at 85,
// because 85 to 100 fill the window. The last top line, 2, is still in slot 1 after closing.
TEST_F(HelpViewerTest, KeysScrollWithinTheirLimits) {
  Numbered(100);
  ExpectTop(1);
  host.Key(kUp);  // at the top: nothing
  ExpectTop(1);
  host.Key(kPgDn);
  ExpectTop(16);
  host.Key(kPgDn);
  ExpectTop(31);
  host.Key(kUp);
  ExpectTop(30);
  host.Key(kPgUp);
  ExpectTop(15);
  host.Key(kEnd);
  ExpectTop(85);
  host.Key(kDown);  // at the end: nothing
  host.Key(kPgDn);
  ExpectTop(85);
  host.Key(kHome);
  ExpectTop(1);
  host.Key(kDown);
  ExpectTop(2);
  host.Key(kEsc);
  HelpViewer();
  EXPECT_EQ(M.tk.scrollSlots[1], 2);
}

TEST_F(HelpViewerTest, PressInTheTroughPagesOnce) {
  Numbered(100);
  // The button stays down until the later SetMouse lets it go. The empty keys let the viewer go
  // round again without a keystroke, which shows that holding the button does not page a second
  // time.
  host.Then([&] { host.SetMouse(572, 250, true); });  // below the thumb, column 72
  host.Key("");
  ExpectTop(16);
  host.Key("");  // still held: no second page
  ExpectTop(16);
  host.Then([&] { host.SetMouse(572, 250, false); });
  host.Key("");
  ExpectTop(16);
  host.Key(kEsc);
  HelpViewer();
}

TEST_F(HelpViewerTest, TextIsRedrawnOnlyWhenTheTopLineChanges) {
  Numbered(100);
  std::vector<std::uint8_t> shown;
  host.Then([&] { shown = Pixels(); });
  // None of these keys can change the top line: the first three are already at their limit, and
  // the other two do not scroll. The closures hold shown by reference, so it has to outlive the
  // HelpViewer call.
  for (const std::string& k : {kUp, kHome, kPgUp, std::string("x"), kF1}) host.Key(k);
  host.Then([&] { EXPECT_EQ(Pixels(), shown); });
  host.Key(kEsc);
  HelpViewer();
}

TEST_F(HelpViewerTest, ShortDocumentsDoNotMove) {
  for (int lines : {0, 15, 16}) {
    Numbered(lines);
    std::vector<std::uint8_t> shown;
    host.Then([&] {
      shown = Pixels();
      for (int row = 4; row <= 19; ++row)
        EXPECT_EQ(Shown(row), row - 3 <= lines ? "Line " + std::to_string(row - 3) : "");
    });
    for (const std::string& k : {kEnd, kDown, kPgDn, kPgUp, kUp, kHome}) host.Key(k);
    host.Then([&] { EXPECT_EQ(Pixels(), shown) << lines << " lines"; });
    host.Key(kEsc);
    HelpViewer();
  }
}

TEST_F(HelpViewerTest, LongLineIsShownCutAndMissingDocumentSaysSo) {
  // The line has 61 characters, so Y and Z fall outside the 59 cells. The stream is a temporary
  // and closes at the end of the statement, which puts the text on disk before the viewer opens
  // it.
  std::ofstream(dir / "CRVN.DOC", std::ios::binary) << std::string(59, 'x') << "YZ\r\n";
  host.Then([] { EXPECT_EQ(Shown(4), std::string(59, 'x')); });
  host.Key(kEsc);
  HelpViewer();
  fs::remove(dir / "CRVN.DOC");
  host.Then([] {
    for (int row = 4; row <= 19; ++row)
      EXPECT_EQ(Shown(row), row == 8 ? "               Help file not found." : "");
  });
  host.Key(kEsc);
  HelpViewer();
}

TEST_F(HelpViewerTest, EveryWayOfClosingPutsTheScreenBack) {
  Numbered(100);
  for (const std::string& k : {kEsc, kEnter, std::string("O"), std::string("o"), AltKey('O')}) {
    std::vector<std::uint8_t> before = Pixels();
    // Paging first means the screen is put back from a scrolled window, not just from the one
    // first drawn.
    host.Key(kPgDn);
    host.Key(k);
    HelpViewer();
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(M.screen.pointerLevel, 0);
  }
  ButtonRect ok = ButtonRectangle(25, 22, 7);
  // The middle of the button's rectangle is well away from its edges, so the click does not depend
  // on how border pixels are counted.
  int x = (ok.x1 + ok.x2) / 2, y = (ok.y1 + ok.y2) / 2;
  std::vector<std::uint8_t> before = Pixels();
  Click(x, y);
  HelpViewer();
  EXPECT_EQ(Pixels(), before);
}

TEST_F(HelpViewerTest, PrintSendsEveryLineThenTheZeroLineAndAFormFeed) {
  // One character more than the width: the sixtieth x must be missing from the printout, just as
  // it would be from the window.
  std::ofstream(dir / "CRVN.DOC", std::ios::binary) << std::string(60, 'x') << "\r\n";
  host.Key("p");
  host.Key(kEsc);
  HelpViewer();
  EXPECT_EQ(Printed(), std::string(59, 'x') + "\r\n" + std::string(59, '\0') + "\r\n\f\r\n");

  Numbered(100);
  fs::remove(dir / "printed");
  host.Key(kPgDn);
  host.Key(AltKey('P'));
  ExpectTop(16);  // still open, at the same place
  host.Key(kEsc);
  HelpViewer();
  EXPECT_EQ(Printed(), Expected(100));
  EXPECT_EQ(ArmedHandler(), Handler::None);
}

TEST_F(HelpViewerTest, PrinterNotReadyRetriesTheFailedLineOrStops) {
  Numbered(20);
  // The folder "later" does not exist yet, so the printer file cannot be opened and the first line
  // fails.
  M.printer = (dir / "later" / "printed").string();
  for (bool retry : {true, false}) {
    // The folder made during the first round would let the second round print at once, without the
    // question.
    fs::remove_all(dir / "later");
    host.Key("P");
    host.Then([&] {
      bool asked = false;
      for (int row = 1; row <= 30; ++row)
        asked = asked || RowText(row).find("Printer not ready. Retry?") != std::string::npos;
      EXPECT_TRUE(asked);
      // The printer becomes usable while the question is still open. Y can then succeed, and the
      // full text of 20 lines shows that none was lost or sent twice. After N the file must read
      // as empty although printing would now work, so the viewer has really stopped.
      fs::create_directory(dir / "later");
    });
    host.Key(retry ? "Y" : "N");
    ExpectTop(1);
    host.Key(kEsc);
    // Nothing queued above has run yet, so this is the screen as it was before the viewer opened.
    std::vector<std::uint8_t> before = Pixels();
    HelpViewer();
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(testing::ReadText(dir / "later" / "printed"), retry ? Expected(20) : "");
    EXPECT_EQ(ArmedHandler(), Handler::None);
  }
}

TEST_F(HelpViewerTest, DialogViewerHasOneOkButtonAndNoPrinting) {
  Numbered(100, "OTHER.DOC");
  // The 7 is a marker: this viewer keeps its position in slot 10 and must leave the other viewer's
  // slot 1 alone.
  M.tk.scrollSlots[1] = 7;
  std::vector<std::uint8_t> before = Pixels();
  ExpectTop(1);
  for (const std::string& k : {std::string("P"), std::string("p"), AltKey('P')}) host.Key(k);
  host.Key(kEnd);
  ExpectTop(85);
  host.Key(kEsc);
  DialogHelpViewer("OTHER.DOC", S.MouseFlag);
  EXPECT_EQ(Pixels(), before);
  EXPECT_FALSE(fs::exists(dir / "printed"));
  EXPECT_EQ(M.tk.scrollSlots[10], 85);
  EXPECT_EQ(M.tk.scrollSlots[1], 7);

  // Opened again, it starts at the first line; its Ok button closes it.
  ButtonRect ok = ButtonRectangle(38, 22, 4);
  int x = (ok.x1 + ok.x2) / 2, y = (ok.y1 + ok.y2) / 2;
  ExpectTop(1);
  host.Then([&] { Click(x, y); });
  DialogHelpViewer("OTHER.DOC", S.MouseFlag);
  EXPECT_EQ(Pixels(), before);
}

}  // namespace
}  // namespace corvane
