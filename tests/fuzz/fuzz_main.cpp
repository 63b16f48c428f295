// The libFuzzer entry of one fuzz target; CORVANE_FUZZ_ENTRY names its entry function.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    return corvane::fuzz::CORVANE_FUZZ_ENTRY(data, size);
  } catch (const corvane::fuzz::FuzzFailure& failure) {
    std::fprintf(stderr, "fuzz failure: %s\n", failure.what());
    std::abort();
  }
}
