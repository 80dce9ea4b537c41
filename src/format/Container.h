// The container: named payloads closed by a compressed index and its size
// word at the very end of the host. See docs/FORMATS.md, "Container".
#pragma once

#include "format/Bytes.h"
#include "format/ContainerLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pw::container {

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
