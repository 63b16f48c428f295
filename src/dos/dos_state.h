#pragma once
// What the DOS layer keeps for the whole run: drives, current drive and directories,
// the search record.
namespace corvane {

struct DosState {};

}  // namespace corvane
