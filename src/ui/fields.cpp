/*
 * Draws one-line text fields, lets the mouse choose the current one and applies typed keys to it.
 * The caller owns the texts and the current field number, which counts from 1. PickField and
 * EditFieldKey both finish through DrawFields, which redraws the whole table and is also where the
 * width limit is enforced, directly in the caller's strings.
 */
#include "ui/fields.h"

#include <algorithm>

#include "ui/input.h"
#include "ui/screen.h"

namespace corvane {

namespace {

// The range test comes first, so the element is read only for a valid number.
bool Exists(const FieldTable& table, int field) {
  return field >= 1 && field <= static_cast<int>(table.size()) && table[field - 1].column != 0;
}

}  // namespace

void DrawFields(const FieldTable& table, std::vector<std::string>& texts, int current,
                int mouseFlag) {
  if (mouseFlag) MouseHide();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int c = table[i].column, r = table[i].row, w = table[i].width;
    if (c == 0) continue;
    Box(c * 8 - 19, r * 16 - 18, (c + w) * 8 + 3, r * 16 + 1, 15);
    Box(c * 8 - 18, r * 16 - 17, (c + w) * 8 + 2, r * 16, 15);
    SetTextPosition(r, c);
    // Clears one cell more than the width, leaving room for the cursor mark after a full text.
    WriteText(std::string(std::max(w + 1, 0), ' '));
    std::string text;
    if (i < texts.size()) {
      if (static_cast<int>(texts[i].size()) > w) {
        // Shortens the caller's string as well as the picture: eight characters in a width of 5
        // keep the first five.
        texts[i].resize(std::max(w, 0));
        Beep();
      }
      text = texts[i];
    }
    SetColour(15);
    SetTextPosition(r, c);
    WriteText(text);
    WriteText(static_cast<int>(i) + 1 == current ? "_" : " ");
  }
  if (mouseFlag) MouseShow();
}

void PickField(const FieldTable& table, std::vector<std::string>& texts, int& current,
               int mouseFlag) {
  if (!mouseFlag) return;
  int x = 0, y = 0, buttons = 0;
  ReadMouse(x, y, buttons);
  if (buttons == 0) return;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int c = table[i].column, r = table[i].row, w = table[i].width;
    if (c == 0) continue;
    // The area reaches 16 pixels past the frame's right edge. The loop does not stop at a match,
    // so where areas overlap the last row wins.
    if (c * 8 - 19 <= x && x <= (c + w) * 8 + 19 && r * 16 - 18 <= y && y <= r * 16 + 1) {
      current = static_cast<int>(i) + 1;
      DrawFields(table, texts, current, mouseFlag);
    }
  }
}

void EditFieldKey(const FieldTable& table, std::vector<std::string>& texts, int current,
                  const std::string& key, int mouseFlag) {
  if (key.empty()) return;
  // No field to type into: the key is refused like any other that cannot be typed.
  if (!Exists(table, current) || current > static_cast<int>(texts.size()) || key.size() != 1) {
    Beep();
    return;
  }
  std::string& text = texts[current - 1];
  if (key == kBackspace) {
    if (text.empty()) {
      Beep();
      return;
    }
    text.pop_back();
  } else {
    char k = key[0];
    // Letters a to z are stored as capitals.
    text += (k >= 'a' && k <= 'z') ? static_cast<char>(k - 'a' + 'A') : k;
  }
  // A character typed into a full field is removed here with a beep: at width 3, "ABC" plus "d"
  // becomes "ABCD" and is cut back to "ABC".
  DrawFields(table, texts, current, mouseFlag);
}

}  // namespace corvane
