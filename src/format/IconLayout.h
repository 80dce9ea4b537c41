// Sizes of the icon image a book's program image ends with. See
// docs/FORMATS.md, "Viewer icon image".
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::icon {

inline constexpr std::size_t ImageSize = 2216;
inline constexpr std::uint32_t HeaderWord = 40;  // biSize of a bitmap information header

}  // namespace pw::icon
