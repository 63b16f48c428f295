#pragma once
// Floppy drives whose disks are FAT12 images: the image files DISKnn.IMG of a folder,
// made blank and formatted when first inserted, or one image file or block device.
// While a drive holds an image, the program keeps an advisory lock on it.
#include <memory>
#include <string>

#include "dos/dos_state.h"
#include "dos/fat_disk.h"

namespace corvane {

bool IsImageDrive(const DosDrive& drive);
// Whether the drive a DOS path names (its own, or the current one) is an image drive.
bool OnImage(const std::string& path);

// The disk in the drive, opened, locked and checked when first used. No disk is the
// critical error "disk not ready"; an image that is locked by another program, or has
// no FAT12 boot sector, is a general failure, tried afresh at every access.
const std::shared_ptr<FatDisk>& DiskIn(DosDrive& drive);

// Puts disk n into the drive, after flushing the disk that was in it.
void InsertImage(DosDrive& drive, int n);
// Flushes and lets go of the disk the drive holds open.
void CloseImage(DosDrive& drive);

std::string ImageFileName(int disk);  // DISK01.IMG, DISK02.IMG, ...

}  // namespace corvane
