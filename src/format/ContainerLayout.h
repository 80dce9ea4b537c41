// Sizes and field offsets of the container and its index image, and the extra
// data of a packed file. See docs/FORMATS.md, "Container" and "Index image".
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace pw::container {

// The index size word closes the host.
inline constexpr std::size_t SizeWordSize = 4;
// Stored positions are Int32: a host may not pass this size.
inline constexpr std::int64_t MaxHostSize = std::numeric_limits<std::int32_t>::max();

// Field offsets of an entry record in the index image.
inline constexpr std::size_t EntryRecordSize = 272;
inline constexpr std::size_t NameField = 0;  // a short text
inline constexpr std::size_t OffsetField = 256;
inline constexpr std::size_t SizeField = 260;
inline constexpr std::size_t ExtraSizeField = 264;
inline constexpr std::size_t ExtraMarkerField = 268;
inline constexpr std::int32_t ExtraMarker = 1;  // any nonzero value says "extra data follows"

// The extra data of a packed file: a zero byte, then its search mark (1 when
// the reader's full-text search covers it, else 0).
inline constexpr std::size_t PackedExtraSize = 2;
inline constexpr std::size_t SearchMarkByte = 1;

}  // namespace pw::container
