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

}  // namespace pw::icon
