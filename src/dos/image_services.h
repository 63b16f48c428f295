#pragma once
// The DOS services on image drives, with the results and failures they have on folder
// disks; the services of dos.h hand a path on an image drive to these.
#include <cstdint>
#include <string>

#include "dos/dos_state.h"

namespace corvane {

int CopyWithImages(const std::string& source, const std::string& target);
int SafeCopyWithImages(const std::string& source, const std::string& target, bool replace);
void ImageFreeSpace(DosDrive& drive, std::uint16_t& freeClusters, std::uint16_t& totalClusters,
                    std::uint16_t& bytesPerSector, std::uint16_t& sectorsPerCluster);
int ImageFileExists(const std::string& path);
void ImageFileDate(const std::string& path, int& month, int& day, int& year);
int ImageDirExists(const std::string& path);
int ImageFreeEntries(const std::string& directory);
int ImageFindFirst(const std::string& pattern, int attributeMask);
void ImageKill(const std::string& path);
void ImageMkDir(const std::string& path);
void ImageName(const std::string& from, const std::string& to);

}  // namespace corvane
