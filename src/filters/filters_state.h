#pragma once
// Program state of the filter dialogs.
namespace corvane {

struct FiltersState {};

}  // namespace corvane
