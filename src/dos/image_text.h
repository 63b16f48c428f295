#pragma once
// A text file of an image drive, as TextFile reaches it: read from its clusters, each
// write on the disk, entry and all, when it returns; a Replace file kept in memory until
// Close() writes it beside the old one. Failures throw as the file statements do.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/dos.h"
#include "dos/fat_disk.h"
#include "dos/fat_file.h"

namespace corvane {

class ImageText {
 public:
  ImageText(const std::string& path, OpenMode mode);
  char Drive() const { return drive_; }
  int Disk() const { return disk_; }
  // The disk the file is on: another one in the drive is a changed disk.
  const std::shared_ptr<FatDisk>& OnDisk() const { return image_; }

  std::size_t Read(char* into, std::size_t count);
  std::uint64_t Size() const;
  // All or nothing: a write that does not fit leaves the file as it was.
  void Write(const std::string& bytes);
  void Close();
  void Discard();

 private:
  OpenMode mode_;
  std::string path_;
  char drive_ = 0;
  int disk_ = 0;
  std::shared_ptr<FatDisk> image_;
  std::unique_ptr<FatReader> in_;
  std::unique_ptr<FatWriter> out_;
  std::string replacement_;  // a Replace file's bytes
};

}  // namespace corvane
