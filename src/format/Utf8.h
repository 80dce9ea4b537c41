// UTF-8 decoding and encoding for stored texts.
#pragma once

#include "format/Bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace pw::utf8 {

// The code point at `at`, advancing `at` past it; nothing for a byte that
// starts no well-formed sequence (overlong, surrogate, beyond U+10FFFF, cut
// short), which `at` then passes alone.
std::optional<char32_t> Next(std::string_view text, std::size_t& at);

bool IsValid(std::string_view text);

void Append(std::string& out, char32_t codePoint);

// Little-endian UTF-16 code units up to the first zero unit (or the end) as
// UTF-8; unpaired surrogates become U+FFFD.
std::string FromUtf16Le(ByteSpan units);

}  // namespace pw::utf8
