// Walking and writing UTF-8 text without a Unicode library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pw {

inline constexpr char32_t ReplacementCharacter = 0xFFFD;

// The code point starting at text[at], moving `at` past it. A byte that does
// not start a well-formed sequence reads as U+FFFD and moves `at` by one.
// Requires at < text.size().
char32_t NextCodePoint(std::string_view text, std::size_t& at);

// Where the code point ending just before `at` starts (0 when at is 0).
std::size_t PreviousCodePointStart(std::string_view text, std::size_t at);

// Appends `c` (a Unicode scalar value) as UTF-8.
void AppendUtf8(char32_t c, std::string& out);

// Offset of the first byte that is not part of well-formed UTF-8 (no
// overlong forms, surrogates or values past U+10FFFF); npos when all is.
std::size_t FirstInvalidUtf8(std::string_view text);

}  // namespace pw
