#pragma once

#include <cstddef>
#include <string>

namespace tarvex {
namespace utf8 {

// Appends the UTF-8 form of `codePoint` (U+FFFD for an invalid one).
void append(std::string& out, char32_t codePoint);
// Byte index of the code point after / before the one at `index`.
size_t next(const std::string& text, size_t index);
size_t previous(const std::string& text, size_t index);
// Number of code points.
size_t length(const std::string& text);

} // namespace utf8
} // namespace tarvex
