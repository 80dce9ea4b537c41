// The icon image a book's program image ends with: one 32 x 32, 256-colour
// bitmap whose header is the last header word in the image.
#pragma once

#include "format/Bytes.h"
#include "format/IconLayout.h"

#include <cstddef>
#include <cstdint>

namespace pw::icon {

// The offset of the last 32-bit little-endian word 40 in `bytes`, searching
// from offset size - 4 down to offset 2; 0 when there is none.
std::size_t FindImageHeader(ByteSpan bytes);

// An icon file (.ico) holding `image`, an icon image that starts with its
// bitmap information header; empty when the header names a size of no
// icon (not 1 to 256 pixels a side) or is cut short.
ByteVector IconFileOf(ByteSpan image);

}  // namespace pw::icon
