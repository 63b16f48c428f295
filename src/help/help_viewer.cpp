// The two help viewers: one window over the screen showing the help document sixteen
// lines at a time with a scroll bar; the main window's viewer can also print it.
#include <algorithm>
#include <string>
#include <vector>

#include "dos/printer.h"
#include "help/help_document.h"
#include "operations.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/scrollbar.h"

namespace corvane {

namespace {

constexpr int kWindowX1 = 45, kWindowY1 = 23, kWindowX2 = 595, kWindowY2 = 378;
constexpr int kTextX1 = 62, kTextY1 = 44, kTextX2 = 552, kTextY2 = kPageLines * 16 + 64;
constexpr int kTextColumn = 10;
constexpr int kBarColumn = 72, kBarRow = 3, kBarHeight = kPageLines + 2;
constexpr int kPageStep = kPageLines - 1;  // one line of the last page stays in view

struct ViewerKind {
  std::string documentName;
  ButtonTable buttons;
  std::vector<std::string> labels;
  bool printing = false;
  int slot = 1;
  int mouseFlag = 0;
};

struct Viewer {
  HelpDocument doc;
  int TopLine = 1;
  int ShownTop = 1;
  int slot = 1;
  int mouseFlag = 0;

  // The highest TopLine; the document scrolls only when it is above 1.
  int LastTop() const { return doc.LineTotal - kPageLines; }
  bool Scrolls() const { return LastTop() > 1; }
};

void Hide(int mouseFlag) {
  if (mouseFlag) MouseHide();
}
void Show(int mouseFlag) {
  if (mouseFlag) MouseShow();
}

void Bar(Viewer& v, int mode) {
  if (v.Scrolls()) {
    ScrollBar(kBarColumn, kBarRow, kBarHeight, 1, v.LastTop(), mode, v.TopLine, v.slot,
              v.mouseFlag);
  } else if (mode == 0) {
    // Nothing to scroll: a bar of two values drawn at its first shows the whole
    // document in view, and it is never polled.
    int first = 1;
    ScrollBar(kBarColumn, kBarRow, kBarHeight, 1, 2, 0, first, v.slot, v.mouseFlag);
  }
}

void DrawLines(const Viewer& v) {
  SetColour(7);
  for (int i = 1; i <= kPageLines; ++i) {
    SetTextPosition(i + 3, kTextColumn);
    WriteText(std::string(kHelpWidth, ' '));
    int line = v.TopLine + i - 1;
    if (line > v.doc.LineTotal) continue;
    SetTextPosition(i + 3, kTextColumn);
    WriteText(v.doc.HelpLines[line]);
  }
}

// Every line as 59 characters, the zero line after the document, then a form feed;
// one guarded operation per line, so a retry prints the line that failed.
void PrintDocument(const HelpDocument& doc) {
  ArmHandler(Handler::PrinterNotReady);
  PrintJob job(M.printer);
  try {
    for (int j = 1; j <= doc.LineTotal; ++j) Guarded([&] { job.Print(doc.HelpLines[j] + "\r\n"); });
    Guarded([&] { job.Print("\f\r\n", true); });
  } catch (const PrintingDone&) {
  }
  DisarmHandler();
}

// Home, End, Up, Down, PgUp and PgDn; true when the key is one of them and acts.
bool MoveKey(Viewer& v, const std::string& k) {
  int top = v.TopLine;
  if (k == kHome && top > 1) {
    top = 1;
  } else if (k == kEnd) {
    top = v.LastTop();
  } else if (k == kUp && top > 1) {
    --top;
  } else if (k == kDown && top < v.LastTop()) {
    ++top;
  } else if (k == kPgUp) {
    top = std::max(top - kPageStep, 1);
  } else if (k == kPgDn) {
    top = std::min(top + kPageStep, v.LastTop());
  } else {
    return false;
  }
  v.TopLine = std::max(std::min(top, v.LastTop()), 1);
  return true;
}

void RunViewer(const ViewerKind& kind) {
  Viewer v;
  v.doc = LoadHelpDocument(kind.documentName, M.dataFolders);
  v.slot = kind.slot;
  v.mouseFlag = kind.mouseFlag;

  Hide(v.mouseFlag);
  PixelBlock saved = SaveBlock(kWindowX1, kWindowY1, kWindowX2, kWindowY2);
  DrawPanel(kWindowX1, kWindowY1, kWindowX2, kWindowY2);
  DrawPanel(kTextX1, kTextY1, kTextX2, kTextY2);
  SetColour(7);
  for (int i = 1; i <= kPageLines; ++i) {
    SetTextPosition(i + 3, kTextColumn);
    WriteText(v.doc.HelpLines[i]);
  }
  for (std::size_t n = 0; n < kind.buttons.size(); ++n) {
    const ButtonRow& b = kind.buttons[n];
    DrawButton(b.column, b.row, b.width, kind.labels[n], 1);
  }
  Bar(v, 0);
  Show(v.mouseFlag);

  for (;;) {
    int b = PollButtons(kind.buttons);
    std::string k = KeyPoll(PollKind::Waiting);
    if (b == 1 || k == kEsc || k == kEnter || k == "O" || k == "o" || k == AltKey('O')) break;
    if (kind.printing && (b == 2 || k == "P" || k == "p" || k == AltKey('P'))) PrintDocument(v.doc);
    Bar(v, 1);
    if (MoveKey(v, k)) Bar(v, 2);
    if (v.TopLine != v.ShownTop) {
      Hide(v.mouseFlag);
      DrawLines(v);
      v.ShownTop = v.TopLine;
      Show(v.mouseFlag);
    }
  }

  Hide(v.mouseFlag);
  RestoreBlock(saved, kWindowX1, kWindowY1);
  Show(v.mouseFlag);
}

}  // namespace

void HelpViewer() {
  RunViewer({"CRVN.DOC", {{25, 22, 7, 0}, {50, 22, 7, 0}}, {"Ok", "Print"}, true, 1, S.MouseFlag});
}

void DialogHelpViewer(const std::string& documentName, int mouseFlag) {
  RunViewer({documentName, {{38, 22, 4, 0}}, {"Ok"}, false, 10, mouseFlag});
}

}  // namespace corvane
