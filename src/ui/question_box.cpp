/*
 * Builds the modal question boxes: the prompt is broken into rows and measured, the box is opened
 * over saved pixels, a loop waits for an answer, and the pixels are put back. Answers are numbered
 * from 1, and the order of the buttons must match the order of the key lists, because a click and
 * a key yield the same number. The Yes/No functions translate that number into their own return
 * values.
 */
#include <algorithm>

#include "ui/input.h"
#include "ui/msgbox.h"

namespace corvane {

namespace {

// The prompt's rows from row 10 down, as many as fit above the screen's bottom.
constexpr int kPromptRowRoom = 16;

const std::vector<std::string> kYes = {"Y", "y", AltKey('Y')};
const std::vector<std::string> kNo = {"N", "n", AltKey('N')};
// Esc belongs to this list alone, so a box with just Yes and No does not react to it.
const std::vector<std::string> kCancel = {"C", "c", AltKey('C'), kEsc};

}  // namespace

QuestionLayout LayOutQuestion(const std::string& prompt, int minWidth) {
  QuestionLayout q;
  // The <= makes an empty prompt, or one ending in "\n", yield an empty row, so there is always at
  // least one row and extra is never negative.
  for (std::size_t at = 0; at <= prompt.size();) {
    std::size_t end = std::min(prompt.find('\n', at), prompt.size());
    for (std::string& row : FitText(prompt.substr(at, end - at), kPromptRoom))
      q.rows.push_back(std::move(row));
    at = end + 1;
  }
  // Further rows are dropped. With 16 rows the buttons land on row 27, the lowest that DrawButton
  // accepts.
  if (static_cast<int>(q.rows.size()) > kPromptRowRoom) q.rows.resize(kPromptRowRoom);
  for (const std::string& row : q.rows) q.length = std::max(q.length, static_cast<int>(row.size()));
  const int extra = static_cast<int>(q.rows.size()) - 1;
  // A widest row of 20 characters gives 210 pixels, from x = 215 to 425.
  const int w = std::max(8 * q.length + 50, minWidth);
  q.x1 = 320 - w / 2;
  q.x2 = 320 + w / 2;
  q.y1 = 124;
  q.y2 = 224 + 16 * extra;
  q.buttonRow = 12 + extra;
  return q;
}

OpenBox OpenQuestionBox(const QuestionLayout& layout, const std::vector<BoxButton>& buttons,
                        int width, int mouseFlag, ButtonTable& table) {
  // The table must be filled before the box opens, because OpenPanelBox uses it to save the pixels
  // under the buttons.
  table.clear();
  for (const BoxButton& b : buttons) table.push_back({b.column, layout.buttonRow, width, 0});
  OpenBox box = OpenPanelBox(layout.x1, layout.y1, layout.x2, layout.y2, table, mouseFlag);
  SetColour(15);
  for (std::size_t i = 0; i < layout.rows.size(); ++i) {
    const std::string& row = layout.rows[i];
    SetTextPosition(10 + static_cast<int>(i), 40 - static_cast<int>(row.size()) / 2);
    WriteText(row);
  }
  for (const BoxButton& b : buttons) DrawButton(b.column, layout.buttonRow, width, b.label, 1);
  // Twice: the pointer shows even when the caller had hidden it once.
  if (mouseFlag) {
    MouseShow();
    MouseShow();
  }
  return box;
}

int AskQuestion(const ButtonTable& table, const AnswerKeys& answers, int mouseFlag) {
  for (;;) {
    const std::string key = KeyPoll(PollKind::Waiting);
    int answer = mouseFlag ? PollButtons(table) : 0;
    if (int a = AnswerOfKey(key, answers)) answer = a;
    // Without the mouse, a listed key is the one way out of this loop.
    if (answer >= 1 && answer <= static_cast<int>(answers.size())) return answer;
  }
}

int RunQuestionBox(const std::string& prompt, int minWidth, const std::vector<BoxButton>& buttons,
                   int width, const AnswerKeys& answers, int mouseFlag) {
  ButtonTable table;
  OpenBox box = OpenQuestionBox(LayOutQuestion(prompt, minWidth), buttons, width, mouseFlag, table);
  const int answer = AskQuestion(table, answers, mouseFlag);
  CloseBox(box, mouseFlag);
  return answer;
}

int YesNoBox(const std::string& prompt, int mouseFlag) {
  // The buttons stand near the ends of the prompt.
  const int half = LayOutQuestion(prompt, 0).length / 2;
  const int answer =
      RunQuestionBox(prompt, 0, {{41 - half, "Yes"}, {half + 35, "No"}}, 5, {kYes, kNo}, mouseFlag);
  return answer == 1 ? -1 : 0;
}

int YesNoCancelBox(const std::string& prompt, int mouseFlag) {
  // The minimum of 300 pixels spans x = 170 to 470, enough for the three fixed buttons, which
  // reach from 195 to 445.
  const int answer = RunQuestionBox(prompt, 300, {{26, "Yes"}, {37, "No"}, {48, "Cancel"}}, 8,
                                    {kYes, kNo, kCancel}, mouseFlag);
  return answer == 1 ? -1 : answer == 2 ? 0 : 1;
}

}  // namespace corvane
