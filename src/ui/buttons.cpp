/*
 * Draws push buttons and check boxes and turns mouse samples into completed clicks and toggled
 * states. ButtonRectangle supplies the pixel rectangle both for drawing a button and for testing
 * the pointer against it, so the two agree. A window's loop calls PollButtons again and again;
 * hitRow, capturedRow and outsidePress in M.tk carry a press from one call to the next and are
 * cleared when a poll finds no mouse button held. ClickedKey then lets the loop treat a click as a
 * key.
 */
#include "ui/buttons.h"

#include "host/host.h"
#include "state.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace corvane {

namespace {

// Used to decide where a press may begin; the border itself does not count.
bool StrictlyInside(const ButtonRect& r, int x, int y) {
  return r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2;
}

bool InsideOrOnBorder(const ButtonRect& r, int x, int y) {
  return r.x1 <= x && x <= r.x2 && r.y1 <= y && y <= r.y2;
}

// The outline comes second: it covers the outermost line of the three-line bevel with dark grey.
void DrawRaisedEdges(const ButtonRect& r) {
  DrawBevel(r.x1, r.y1, r.x2, r.y2);
  Box(r.x1, r.y1, r.x2, r.y2, 8);
}

// The sunken edges, with the face and label moved one pixel right and down. Returns
// the face as it was, for the release.
PixelBlock DrawPressedLook(const ButtonRect& r) {
  const int x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
  Line(x1, y1, x2, y1, 7);
  Line(x1, y1 + 1, x2, y1 + 1, 7);
  Line(x1, y1 + 2, x2, y1 + 2, 7);
  Line(x1, y1, x1, y2, 7);
  Line(x1 + 1, y1, x1 + 1, y2, 7);
  Line(x1 + 2, y1, x1 + 2, y2, 7);
  Line(x1 + 3, y2 - 2, x2 - 1, y2 - 2, 0);
  Line(x1 + 3, y2 - 1, x2 - 1, y2 - 1, 0);
  Line(x2 - 2, y1 + 3, x2 - 2, y2 - 1, 0);
  Line(x2 - 1, y1 + 3, x2 - 1, y2 - 1, 0);
  // None of the lines above touch this rectangle, so the copy is still the unpressed face. The
  // release puts it back at (x1 + 3, y1 + 3), one pixel up and left of where it is drawn here.
  PixelBlock face = SaveBlock(x1 + 3, y1 + 3, x2 - 4, y2 - 3);
  RestoreBlock(face, x1 + 4, y1 + 4);
  return face;
}

}  // namespace

// Text cells count from 1, so column 38 starts at pixel 296. Column 38, row 12, width 4 gives x
// 291 to 333 and y 171 to 194.
ButtonRect ButtonRectangle(int column, int row, int width) {
  return {column * 8 - 13, row * 16 - 21, (column + width) * 8 - 3, row * 16 + 2};
}

void DrawButton(int column, int row, int width, const std::string& label, int hotkey) {
  if (column + width > 79 || row + 3 > 30)
    throw HostEnd{1, "internal error: button \"" + label + "\" at column " +
                         std::to_string(column) + ", row " + std::to_string(row) + ", width " +
                         std::to_string(width) + " does not fit on the screen"};
  ButtonRect r = ButtonRectangle(column, row, width);
  FilledBox(r.x1, r.y1, r.x2, r.y2, 0);
  DrawRaisedEdges(r);
  const int length = static_cast<int>(label.size());
  SetColour(7);
  // Centres the label: "Ok" in a width of 8 starts 3 cells in. The hotkey is a position counted
  // from 1, so 0 highlights no letter.
  SetTextPosition(row, column + (width - length) / 2);
  for (int i = 0; i < length; ++i) {
    SetColour(i + 1 == hotkey ? 15 : 7);
    WriteText(label.substr(i, 1));
  }
  SetColour(7);
}

int PollButtons(const ButtonTable& table) {
  ToolkitState& tk = M.tk;
  int x = 0, y = 0, buttons = 0;
  ReadMouse(x, y, buttons);
  if (buttons == 0) {
    tk.hitRow = tk.outsidePress = tk.capturedRow = 0;
    return 0;
  }
  // A press that began outside every button is ignored until it is released.
  if (tk.capturedRow == 0 && tk.outsidePress) return 0;

  tk.hitRow = 0;
  for (int n = 1; n <= static_cast<int>(table.size()); ++n) {
    const ButtonRow& b = table[n - 1];
    if (b.width <= 0 || b.flag != 0) continue;
    if (!StrictlyInside(ButtonRectangle(b.column, b.row, b.width), x, y)) continue;
    // A press captured by one button cannot slide over to another; it must be released first.
    if (tk.capturedRow > 0 && tk.capturedRow != n) return 0;
    tk.hitRow = n;
    break;
  }
  if (tk.hitRow > 0) tk.capturedRow = tk.hitRow;
  if (tk.hitRow == 0) {
    // This mark blocks later polls only while capturedRow is 0, so a press dragged off its own
    // button can still return to it.
    tk.outsidePress = -1;
    return 0;
  }

  const ButtonRow& b = table[tk.hitRow - 1];
  const ButtonRect r = ButtonRectangle(b.column, b.row, b.width);
  MouseHide();
  PixelBlock face = DrawPressedLook(r);
  MouseShow();
  // Hold: once pressed, the border counts as inside.
  while (buttons != 0 && InsideOrOnBorder(r, x, y)) ReadMouse(x, y, buttons);
  MouseHide();
  RestoreBlock(face, r.x1 + 3, r.y1 + 3);
  DrawRaisedEdges(r);
  MouseShow();
  return InsideOrOnBorder(r, x, y) ? tk.hitRow : 0;
}

void DrawCheckBoxes(const CheckBoxTable& table, const std::vector<std::string>& labels) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CheckBoxRow& b = table[i];
    if (b.column <= 0) continue;
    // Column 5, row 3 gives a frame from (34, 46) to (52, 64), around the text cell at row 4,
    // column 6 that holds the mark.
    Box(b.column * 8 - 6, b.row * 16 - 2, b.column * 8 + 12, b.row * 16 + 16, 15);
    SetColour(15);
    SetTextPosition(b.row + 1, b.column + 3);
    WriteText(i < labels.size() ? labels[i] : std::string());
    SetColour(15);
    SetTextPosition(b.row + 1, b.column + 1);
    WriteText(b.state ? "X" : " ");
  }
}

void ToggleCheckBox(CheckBoxTable& table, int mouseFlag) {
  int x = 0, y = 0, buttons = 0;
  ReadMouse(x, y, buttons);
  if (buttons == 0) return;
  for (CheckBoxRow& b : table) {
    if (b.column <= 0) continue;
    // The sensitive area runs on to the right by length cells, so a press on the label counts too.
    if (x < b.column * 8 - 6 || x > (b.column + b.length) * 8 + 12) continue;
    if (y < b.row * 16 - 2 || y > b.row * 16 + 16) continue;
    // Relies on state being 0 or -1, which the complement swaps.
    b.state = ~b.state;
    SetTextPosition(b.row + 1, b.column + 1);
    SetColour(15);
    if (mouseFlag) MouseHide();
    WriteText(b.state ? "X" : " ");
    if (mouseFlag) MouseShow();
    // One press toggles once.
    while (buttons != 0) ReadMouse(x, y, buttons);
    return;
  }
}

std::string ClickedKey(int clicked, const std::string& key,
                       std::initializer_list<std::string> keys) {
  if (clicked < 1 || clicked > static_cast<int>(keys.size())) return key;
  const std::string& stands = *(keys.begin() + (clicked - 1));
  return stands.empty() ? key : stands;
}

}  // namespace corvane
