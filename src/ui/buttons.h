#pragma once
// Push buttons, check boxes and the one-shot button poll.
#include <initializer_list>
#include <string>
#include <vector>

namespace corvane {

// One button: text column and row of the label area, its width in cells, and 0 for
// a button that reacts to the mouse (any other value: ignored by PollButtons).
struct ButtonRow {
  int column = 0;
  int row = 0;
  int width = 0;
  int flag = 0;
};
// Row n of the table (counted from 1) is element n - 1.
using ButtonTable = std::vector<ButtonRow>;

// One check box: text column and row of the box, label length, state (-1 checked).
struct CheckBoxRow {
  int column = 0;
  int row = 0;
  int length = 0;
  int state = 0;
};
using CheckBoxTable = std::vector<CheckBoxRow>;

// A button's rectangle in pixels: 5 pixels left of and above its label area, 3 below
// the label's row and 6 right of its last cell.
struct ButtonRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
ButtonRect ButtonRectangle(int column, int row, int width);

// Stops the program with a message naming the button when column + width > 79 or
// row + 3 > 30. Leaves the colour at 7; does not touch the pointer.
void DrawButton(int column, int row, int width, const std::string& label, int hotkey);
// The number (from 1) of the button on which a click was just completed, else 0.
int PollButtons(const ButtonTable& table);
// The key a window's loop acts on after a click: keys[n - 1] for button n, or `key`
// itself when no button was clicked or that button stands for no key ("").
std::string ClickedKey(int clicked, const std::string& key,
                       std::initializer_list<std::string> keys);
void DrawCheckBoxes(const CheckBoxTable& table, const std::vector<std::string>& labels);
void ToggleCheckBox(CheckBoxTable& table, int mouseFlag);

}  // namespace corvane
