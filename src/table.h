#pragma once
// A table whose entries are numbered from 1, as the program's tables are.
#include <string>
#include <vector>

namespace corvane {

template <class T>
class Table {
 public:
  Table() = default;
  explicit Table(int entries) : rows_(entries > 0 ? entries : 0) {}

  // Entry i, 1 <= i <= Size(); any other number is a programming error and throws.
  T& operator()(int i) { return rows_.at(static_cast<std::size_t>(i - 1)); }
  const T& operator()(int i) const { return rows_.at(static_cast<std::size_t>(i - 1)); }
  int Size() const { return static_cast<int>(rows_.size()); }
  void Resize(int entries) { rows_.assign(entries > 0 ? entries : 0, T{}); }

  std::vector<T>& Rows() { return rows_; }
  const std::vector<T>& Rows() const { return rows_; }

 private:
  std::vector<T> rows_;
};

}  // namespace corvane
