// The tree stream that stores the file tree ("SourceTree") and the table of
// contents ("TOCTree"). See docs/FORMATS.md, "Tree stream".
#pragma once

#include "format/Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

struct Cell {
    enum class Kind : std::uint8_t { Empty, Boolean, Text } kind = Kind::Empty;
    bool value = false;  // of a Boolean
    std::string text;  // of a Text, UTF-8
};

struct Node {
    std::uint32_t flatPosition = 0;  // place in creation order
    std::int64_t parent = -1;  // index in Tree::nodes, -1 for the top level
    std::vector<Cell> cells;  // one per column
};

// A stream's nodes in hierarchy order: each node before its children,
// siblings in row order.
struct Tree {
    std::vector<Node> nodes;
};

// Reads a whole stream whose column names must be `columns`, in order.
// Trusts none of the bytes: throws FormatError ("tree stream is damaged at
// offset N: ...") on damage, other columns, or bytes after the tree's end.
Tree ReadStream(ByteSpan bytes, std::span<const std::string_view> columns);

}  // namespace pw::tree
