#pragma once
// One-line text entry fields.
#include <string>
#include <vector>

namespace corvane {

struct FieldRow {
  int column = 0;  // 0: the row is skipped
  int row = 0;
  int width = 0;
};
// Row n (from 1) is element n - 1; texts[n - 1] is its text.
using FieldTable = std::vector<FieldRow>;

void DrawFields(const FieldTable& table, std::vector<std::string>& texts, int current,
                int mouseFlag);
void PickField(const FieldTable& table, std::vector<std::string>& texts, int& current,
               int mouseFlag);
void EditFieldKey(const FieldTable& table, std::vector<std::string>& texts, int current,
                  const std::string& key, int mouseFlag);

}  // namespace corvane
