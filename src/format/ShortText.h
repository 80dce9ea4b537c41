// The 256-byte short text field: a length byte and up to 255 bytes of UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pw::shorttext {

inline constexpr std::size_t FieldSize = 256;
inline constexpr std::size_t MaxLength = 255;

// The longest prefix of `utf8` of at most `maxBytes` that splits no character.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t maxBytes);

// Writes `utf8` into the 256 bytes at `field`: length byte, at most 255 bytes
// cut on a character boundary, zeros after them.
void Write(std::uint8_t* field, std::string_view utf8);

// The stored bytes of the short text at `field` (256 bytes readable).
std::string_view Read(const std::uint8_t* field);

}  // namespace pw::shorttext
