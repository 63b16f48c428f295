#pragma once
// The DOS view of a host modification time, and the packed time and date of FAT.
#include <cstdint>
#include <ctime>

namespace corvane {

// Local date of a host time, no earlier than 1 January 1980 and no later than the
// last day a FAT date can hold (31 December 2107).
void DosDateOf(std::time_t time, int& month, int& day, int& year);

// The FAT time and date words of a host time: local time, rounded down to an even
// second, within the years FAT can hold.
void PackDosTime(std::time_t time, std::uint16_t& dosTime, std::uint16_t& dosDate);
// The host time that FAT time and date words stand for (local time).
std::time_t UnpackDosTime(std::uint16_t dosTime, std::uint16_t dosDate);

}  // namespace corvane
