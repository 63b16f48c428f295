#pragma once
// The fuzz targets' entry functions, one per reader of outside input. Each takes one
// input, runs the program's own reading code on it and throws FuzzFailure when a
// promise breaks; anything else that escapes, and every sanitizer report, is a fault.
// Built into a libFuzzer executable fuzz_<reader> each (fuzz_main.cpp), and into the
// test suite, which replays the corpus tests/fuzz/corpus/<reader>/ through them.
#include <cstddef>
#include <cstdint>

namespace corvane::fuzz {

int FuzzCatalogue(const std::uint8_t* data, std::size_t size);     // FILELIST.CRV
int FuzzFilterFile(const std::uint8_t* data, std::size_t size);    // SKIPDIR.DAT
int FuzzHelpDocument(const std::uint8_t* data, std::size_t size);  // CRVN.DOC
int FuzzScript(const std::uint8_t* data, std::size_t size);        // the headless script
int FuzzOptions(const std::uint8_t* data, std::size_t size);       // the command line
int FuzzFont(const std::uint8_t* data, std::size_t size);          // the console font
int FuzzDosPaths(const std::uint8_t* data, std::size_t size);      // DOS paths
int FuzzFat12(const std::uint8_t* data, std::size_t size);         // a FAT12 image

}  // namespace corvane::fuzz
