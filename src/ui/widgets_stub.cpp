// Placeholder until the toolkit widgets land; replaced by msgbox.cpp,
// fields.cpp and scrollbar.cpp.
#include "ui/fields.h"
#include "ui/msgbox.h"
#include "ui/scrollbar.h"

namespace corvane {

void OkBox(const std::vector<std::string>&, int) {}
void OkCancelBox(const std::vector<std::string>&, int, int& result) {
  result = 0;
}
int YesNoBox(const std::string&, int) {
  return -1;
}
int YesNoCancelBox(const std::string&, int) {
  return -1;
}
void DrawFields(const FieldTable&, std::vector<std::string>&, int, int) {}
void PickField(const FieldTable&, std::vector<std::string>&, int&, int) {}
void EditFieldKey(const FieldTable&, std::vector<std::string>&, int, const std::string&, int) {}
void ScrollBar(int, int, int, int, int, int, int&, int, int) {}

}  // namespace corvane
