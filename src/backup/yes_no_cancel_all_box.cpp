// The "Copy " question of the copy passes: a toolkit question box with a fourth
// answer, All, and a wider least size.
#include "backup/backup.h"
#include "ui/input.h"
#include "ui/msgbox.h"

namespace corvane {

int YesNoCancelAllBox(const std::string& prompt, int mouseFlag) {
  const AnswerKeys answers = {{"Y", "y", AltKey('Y')},
                              {"N", "n", AltKey('N')},
                              {"C", "c", AltKey('C'), kEsc},
                              {"A", "a", AltKey('A')}};
  const int answer = RunQuestionBox(
      prompt, 350, {{21, "Yes"}, {31, "No"}, {41, "Cancel"}, {51, "All"}}, 8, answers, mouseFlag);
  return answer == 1 ? -1 : answer - 2;  // Yes -1, No 0, Cancel 1, All 2
}

}  // namespace corvane
