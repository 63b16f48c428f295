#pragma once
// The DOS view of a host modification time.
#include <ctime>

namespace corvane {

// Local date of a host time, no earlier than 1 January 1980 and no later than the
// last day a FAT date can hold (31 December 2107).
void DosDateOf(std::time_t time, int& month, int& day, int& year);

}  // namespace corvane
