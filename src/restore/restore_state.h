#pragma once
// Program state of the restore.
namespace corvane {

struct RestoreState {};

}  // namespace corvane
