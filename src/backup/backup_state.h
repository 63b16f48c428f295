#pragma once
// Program state of the backup: its parameters, directory table and file list.
namespace corvane {

struct BackupState {};

}  // namespace corvane
