#pragma once
// Code page 437 bytes and UTF-8 text.
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The UTF-8 form of one code page 437 character (0 reads as a blank).
std::string Cp437ToUtf8(unsigned char c);
// The code page 437 bytes of a UTF-8 text, or nothing when it holds a character that
// code page 437 has no printable form for (control characters, broken UTF-8, others).
std::optional<std::string> Utf8ToCp437(std::string_view text);

}  // namespace corvane
