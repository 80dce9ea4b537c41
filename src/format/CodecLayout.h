// Sizes and levels of the compressed and the enciphered image. See
// docs/FORMATS.md, "Compressed image" and "Enciphered image".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace pw::codec {

// Both images end with the plain length as a little-endian Int32.
inline constexpr std::size_t LengthWordSize = 4;
inline constexpr std::int64_t MaxPlainLength = std::numeric_limits<std::int32_t>::max();
// Stored compression levels 0..3 and the zlib levels they stand for.
inline constexpr std::array<int, 4> ZlibLevels = {0, 1, 6, 9};
inline constexpr int LevelSmallest = 3;  // the container index is always compressed so
// Deflate cannot expand data more than 1032:1; a larger claim is a lie.
inline constexpr std::int64_t MaxInflateRatio = 1032;
inline constexpr std::size_t CipherBlockSize = 8;

}  // namespace pw::codec
