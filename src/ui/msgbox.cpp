#include "ui/msgbox.h"

#include <algorithm>

#include "ui/input.h"

namespace corvane {

namespace {

// At most 20 message rows and the blank one below them fit between the box's top and
// its button.
constexpr int kMessageRowRoom = 20;

struct MessageLayout {
  std::vector<std::string> rows;  // the rows shown, the empty k-th row included
  int k = 0;                      // 0: no empty line, no text shown
  int length = 0;                 // L, the widest row
};

MessageLayout LayOutMessage(const std::vector<std::string>& lines) {
  MessageLayout m;
  std::vector<std::string> rows;
  bool ended = false;
  for (const std::string& line : lines) {
    if (line.empty()) {
      ended = true;
      break;
    }
    for (std::string& row : FitText(line, kMessageLineRoom)) {
      m.length = std::max(m.length, static_cast<int>(row.size()));
      rows.push_back(std::move(row));
    }
  }
  if (!ended) return m;
  if (static_cast<int>(rows.size()) > kMessageRowRoom) rows.resize(kMessageRowRoom);
  rows.emplace_back();
  m.k = static_cast<int>(rows.size());
  m.rows = std::move(rows);
  return m;
}

const AnswerKeys kOkKeys = {{kEnter, "O", "o", AltKey('O')}};
const AnswerKeys kOkCancelKeys = {{kEnter, "O", "o", AltKey('O')}, {kEsc, AltKey('C')}};

// Shows the message with its buttons and waits for the answer: a click, or a key,
// which wins. Returns the answer's number.
int RunMessageBox(const std::vector<std::string>& lines, const std::vector<BoxButton>& buttons,
                  int width, const AnswerKeys& answers, int mouseFlag) {
  const MessageLayout m = LayOutMessage(lines);
  const int buttonRow = m.k / 2 + 17;
  ButtonTable table;
  for (const BoxButton& b : buttons) table.push_back({b.column, buttonRow, width, 0});

  OpenBox box = OpenPanelBox(300 - 4 * m.length, 220 - 8 * m.k, 340 + 4 * m.length, 300 + 8 * m.k,
                             table, mouseFlag);
  SetColour(7);
  for (int i = 1; i <= m.k; ++i) {
    const std::string& row = m.rows[i - 1];
    SetTextPosition(15 + i - m.k / 2, 40 - static_cast<int>(row.size()) / 2);
    WriteText(row);
  }
  for (const BoxButton& b : buttons) DrawButton(b.column, buttonRow, width, b.label, 1);
  if (mouseFlag) MouseShow();

  int answer = 0;
  while (answer == 0) {
    answer = PollButtons(table);
    if (int a = AnswerOfKey(KeyPoll(PollKind::Waiting), answers)) answer = a;
  }
  CloseBox(box, mouseFlag);
  return answer;
}

}  // namespace

std::vector<std::string> FitText(const std::string& text, int room) {
  room = std::max(room, 1);
  std::vector<std::string> rows;
  std::string rest = text;
  while (static_cast<int>(rest.size()) > room) {
    int cut = room, skip = 0;
    for (int i = room; i >= 1; --i) {
      if (rest[i] == ' ') {
        cut = i;
        skip = 1;
        break;
      }
      if (rest[i - 1] == '\\') {
        cut = i;
        break;
      }
    }
    rows.push_back(rest.substr(0, cut));
    rest.erase(0, cut + skip);
  }
  rows.push_back(rest);
  return rows;
}

OpenBox OpenPanelBox(int x1, int y1, int x2, int y2, const ButtonTable& buttons, int mouseFlag) {
  // A button of a narrow box can stick out of it; the pixels under it come back too.
  int sx1 = x1, sy1 = y1, sx2 = x2, sy2 = y2;
  for (const ButtonRow& b : buttons) {
    ButtonRect r = ButtonRectangle(b.column, b.row, b.width);
    sx1 = std::min(sx1, r.x1);
    sy1 = std::min(sy1, r.y1);
    sx2 = std::max(sx2, r.x2);
    sy2 = std::max(sy2, r.y2);
  }
  if (mouseFlag) MouseHide();
  OpenBox box{sx1, sy1, SaveBlock(sx1, sy1, sx2, sy2)};
  DrawPanel(x1, y1, x2, y2);
  return box;
}

void CloseBox(OpenBox& box, int mouseFlag) {
  if (mouseFlag) MouseHide();
  RestoreBlock(box.saved, box.x1, box.y1);
  if (mouseFlag) MouseShow();
  box.saved = PixelBlock{};
}

int AnswerOfKey(const std::string& key, const AnswerKeys& answers) {
  if (key.empty()) return 0;
  for (std::size_t n = 0; n < answers.size(); ++n)
    if (std::find(answers[n].begin(), answers[n].end(), key) != answers[n].end())
      return static_cast<int>(n) + 1;
  return 0;
}

void OkBox(const std::vector<std::string>& lines, int mouseFlag) {
  RunMessageBox(lines, {{38, "Ok"}}, 4, kOkKeys, mouseFlag);
}

void OkCancelBox(const std::vector<std::string>& lines, int mouseFlag, int& result) {
  int answer = RunMessageBox(lines, {{30, "Ok"}, {42, "Cancel"}}, 8, kOkCancelKeys, mouseFlag);
  result = answer == 1 ? 0 : -1;
}

}  // namespace corvane
