#pragma once
// Everything a reader of untrusted disks meets, on an image held in memory: every
// directory listed and every file read, then a few changes written, each failure that
// damage brings caught and counted. For tests and the image reader's fuzz target: a
// damaged image may give DOS failures, never a crash, a hang or a write outside it.
#include <cstddef>
#include <cstdint>

namespace corvane {

struct ImageWalk {
  int directories = 0;  // listed
  int files = 0;        // read to their end
  int failures = 0;     // DOS or critical errors met
  std::uint64_t bytes = 0;
};

ImageWalk WalkImage(const std::uint8_t* data, std::size_t size);

}  // namespace corvane
