// Placeholder until the toolkit widgets land; replaced by fields.cpp and scrollbar.cpp.
#include "ui/fields.h"
#include "ui/scrollbar.h"

namespace corvane {

void DrawFields(const FieldTable&, std::vector<std::string>&, int, int) {}
void PickField(const FieldTable&, std::vector<std::string>&, int&, int) {}
void EditFieldKey(const FieldTable&, std::vector<std::string>&, int, const std::string&, int) {}
void ScrollBar(int, int, int, int, int, int, int&, int, int) {}

}  // namespace corvane
