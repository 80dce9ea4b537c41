// The container: named payloads closed by a compressed index and its size
// word at the very end of the host. See docs/FORMATS.md, "Container".
#pragma once

#include "format/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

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

// One entry of an index image. The name holds the stored bytes (UTF-8).
struct IndexEntry {
    std::string name;
    std::int32_t offset = 0;  // absolute position of the payload in the host
    std::int32_t size = 0;  // payload length; 0 reads as missing
    ByteVector extraData;  // empty when the entry has none
};

// Where the index block of `blockSize` bytes starts in a host of `hostSize`
// bytes. Throws FormatError when the size word does not fit the host.
std::int64_t IndexBlockStart(std::int64_t hostSize, std::int32_t blockSize);

// The entries of an (inflated) index image. Throws FormatError naming the
// entry when one is cut short, has a negative field, or claims extra data
// past the image.
std::vector<IndexEntry> ParseIndexImage(ByteSpan image);

// Appends the 272-byte record of an entry and its extra data to `image`. The
// name is cut to 255 bytes on a character boundary.
void AppendEntryRecord(ByteVector& image, std::string_view name, std::int32_t offset, std::int32_t size,
                       ByteSpan extraData);

// The entry name as look-ups compare it: lower-cased (Unicode simple case
// mapping where the C library knows it, else ASCII).
std::string LowerName(std::string_view name);

}  // namespace pw::container
