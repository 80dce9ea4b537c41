// The tree stream that stores the file tree ("SourceTree") and the table of
// contents ("TOCTree"). See docs/FORMATS.md, "Tree stream".
#pragma once

#include "format/Bytes.h"
#include "format/TreeStreamLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pw::tree {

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
