// Magic, cell kinds, sizes and limits of the tree stream, and the columns of
// the table of contents. See docs/FORMATS.md, "Tree stream".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pw::tree {

inline constexpr std::array<char, 4> Magic = {'P', 'W', 'T', 'R'};
inline constexpr std::uint16_t Version = 1;
// The kind byte that opens every cell.
inline constexpr std::uint8_t KindEmpty = 0;
inline constexpr std::uint8_t KindBoolean = 1;  // followed by one byte, 0 or 1
inline constexpr std::uint8_t KindText = 2;  // followed by a UInt32 length and that many UTF-8 bytes
// Flat position and child count; the cells follow.
inline constexpr std::size_t NodeHeadSize = 8;

// Limits a stream must keep; writers refuse a tree beyond them so that every
// stream written can be read back.
inline constexpr std::uint32_t MaxColumns = 256;
inline constexpr std::uint32_t MaxNodes = 1 << 20;
inline constexpr std::uint32_t MaxDepth = 4096;  // levels, the top level counting as one

// The columns of the table of contents: the title shown, and the entry name
// of the page it opens (empty for a group).
inline constexpr std::string_view TocTitleColumn = "TOC";
inline constexpr std::string_view TocPathColumn = "ResPath";

}  // namespace pw::tree
