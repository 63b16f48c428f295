#pragma once
// The four modal message boxes, and the parts they are built from, for other boxes
// of the same make. Each box leaves the screen as it found it.
#include <string>
#include <vector>

#include "ui/buttons.h"
#include "ui/screen.h"

namespace corvane {

// The message is lines 1..k, k being the first empty line (callers end the message
// with an empty line: {"first", "second", ""}).
void OkBox(const std::vector<std::string>& lines, int mouseFlag);
// result: 0 Ok, -1 Cancel.
void OkCancelBox(const std::vector<std::string>& lines, int mouseFlag, int& result);
int YesNoBox(const std::string& prompt, int mouseFlag);        // -1 Yes, 0 No
int YesNoCancelBox(const std::string& prompt, int mouseFlag);  // -1 Yes, 0 No, 1 Cancel

// Widest message line and prompt that fit on the screen in their boxes.
inline constexpr int kMessageLineRoom = 74;
inline constexpr int kPromptRoom = 73;

// The one rule for a text wider than its box allows: rows of at most `room`
// characters, each broken after the last backslash or before the last blank that
// fits (the blank is dropped), or cut at `room` when there is neither.
std::vector<std::string> FitText(const std::string& text, int room);

// A box on the screen: where its saved pixels go back when it closes.
struct OpenBox {
  int x1 = 0, y1 = 0;
  PixelBlock saved;
};
// Hides the pointer (when mouseFlag), saves the pixels under the rectangle and under
// the buttons that are to be drawn with it (they may reach out of it), and draws the
// raised panel. The pointer stays hidden for the caller's drawing.
OpenBox OpenPanelBox(int x1, int y1, int x2, int y2, const ButtonTable& buttons, int mouseFlag);
// Hides the pointer (when mouseFlag), puts the saved pixels back, shows it again.
void CloseBox(OpenBox& box, int mouseFlag);

// The answers of a box: answers[n - 1] are the keys that give answer n.
using AnswerKeys = std::vector<std::vector<std::string>>;
// The answer a key gives, 0 for none.
int AnswerOfKey(const std::string& key, const AnswerKeys& answers);

// A question box: the white prompt on text row 10 (on more rows when it is wider
// than kPromptRoom, and a new row after each "\n" in it), over a row of buttons. 8 * length + 50
// pixels wide, at least minWidth; centred on x = 320 from y = 124.
struct QuestionLayout {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::vector<std::string> rows;  // the prompt as shown
  int length = 0;                 // characters in its widest row
  int buttonRow = 12;             // the row of the buttons, below the prompt
};
QuestionLayout LayOutQuestion(const std::string& prompt, int minWidth);
struct BoxButton {
  int column = 0;
  std::string label;  // its first letter is the hotkey
};
// Opens the box, draws its buttons (all `width` cells wide) on its button row and
// shows the pointer twice; returns the open box and the buttons' table.
OpenBox OpenQuestionBox(const QuestionLayout& layout, const std::vector<BoxButton>& buttons,
                        int width, int mouseFlag, ButtonTable& table);
// The question's input loop: a key poll, then (with the mouse in use) a button poll;
// a key among the answers wins over a click. Returns the answer, 1..answers.size().
int AskQuestion(const ButtonTable& table, const AnswerKeys& answers, int mouseFlag);
// The whole question: laid out, opened, asked and closed. Returns the answer.
int RunQuestionBox(const std::string& prompt, int minWidth, const std::vector<BoxButton>& buttons,
                   int width, const AnswerKeys& answers, int mouseFlag);

}  // namespace corvane
