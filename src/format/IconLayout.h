// Sizes of the icon image a book's program image ends with. See
// docs/FORMATS.md, "Viewer icon image".
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::icon {

inline constexpr std::size_t ImageSize = 2216;
inline constexpr std::uint32_t HeaderWord = 40;  // biSize of a bitmap information header
// Fields of the bitmap information header the image starts with.
inline constexpr std::size_t WidthField = 4;  // Int32
inline constexpr std::size_t HeightField = 8;  // Int32: twice the icon's height (colours, then the mask)
inline constexpr std::size_t BitCountField = 14;  // UInt16

// An icon file of one image: a 6-byte directory (reserved 0, type 1, count
// 1), then a 16-byte entry (width, height, colour count, reserved, planes,
// bits a pixel, the image's size and offset), then the image.
inline constexpr std::size_t FileHeaderSize = 6 + 16;

}  // namespace pw::icon
