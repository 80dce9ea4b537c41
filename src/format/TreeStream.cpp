// Reading the tree stream; the reader trusts none of its bytes.
#include "format/TreeStream.h"

#include "format/FormatError.h"
#include "format/Utf8.h"

#include <algorithm>

namespace pw::tree {

namespace {

// Parses a byte stream into a Tree in one forward pass and throws FormatError, with an offset, at
// the first thing that does not fit. ReadStream makes a StreamReader for a single Read, which
// takes the header, the columns and the nodes in that order, all moving the shared m_offset.
// Integers come through Number, which checks the bytes left before it loads, and Count bounds an
// item count before memory is reserved for it. Since parents precede their children, a stack of
// frames gives each node its parent without recursion.
std::string Quoted(const auto& names)
{
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    return joined;
}

class StreamReader {
public:
    // The column names are only viewed, so they must outlive the reader.
    StreamReader(ByteSpan bytes, std::span<const std::string_view> columns) : m_bytes(bytes), m_columns(columns) {}

    // To be called once: the tree is moved out and m_offset stays at the end of the stream.
    Tree Read()
    {
        ReadHeader();
        ReadColumns();
        ReadNodes();
        if (m_offset != m_bytes.size())
            Fail(m_offset, "the tree ends before the stream does (" + std::to_string(Remaining()) + " more bytes)");
        return std::move(m_tree);
    }

private:
    // One per level on the way down: whose children come next, how many are left.
    struct Frame {
        std::int64_t parent;  // -1 for the top level
        std::uint32_t childrenLeft;
    };

    [[noreturn]] static void Fail(std::size_t offset, const std::string& what)
    {
        throw FormatError("tree stream is damaged at offset " + std::to_string(offset) + ": " + what);
    }

    // Cannot wrap below zero, because m_offset moves only after Need has found the bytes to be
    // there.
    std::size_t Remaining() const { return m_bytes.size() - m_offset; }

    void Need(std::uint64_t size, const char* field) const
    {
        // Compares with what is left instead of adding to m_offset, so a huge announced size
        // cannot overflow the sum.
        if (size > Remaining())
            Fail(m_offset, std::string("the ") + field + " needs " + std::to_string(size) + " bytes, only "
                               + std::to_string(Remaining()) + " remain");
    }

    template <typename Int>
    Int Number(const char* field)
    {
        Need(sizeof(Int), field);
        const Int value = LoadLittleEndian<Int>(m_bytes.data() + m_offset);
        m_offset += sizeof(Int);
        return value;
    }

    std::string Text(const char* field)
    {
        const std::size_t lengthOffset = m_offset;
        const std::uint32_t length = Number<std::uint32_t>(field);
        // Must come before the string is built: a damaged length near 4 GiB then fails here
        // instead of being allocated and read past the end.
        Need(length, field);
        std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_offset), length);
        if (FirstInvalidUtf8(text) != std::string_view::npos)
            Fail(lengthOffset, std::string("the ") + field + " is not valid UTF-8");
        m_offset += length;
        return text;
    }

    // A count of items of at least `itemSize` bytes each, all still to come
    // after `between` more bytes.
    std::uint32_t Count(const char* field, std::uint32_t limit, std::size_t itemSize, std::size_t between = 0)
    {
        const std::size_t countOffset = m_offset;
        const std::uint32_t count = Number<std::uint32_t>(field);
        if (count > limit)
            Fail(countOffset, std::string("the ") + field + " " + std::to_string(count) + " exceeds the limit of "
                                  + std::to_string(limit));
        // The product is made in 64 bits, so it cannot wrap where size_t has 32.
        if (std::uint64_t(count) * itemSize + between > Remaining())
            Fail(countOffset, std::string("the ") + field + " " + std::to_string(count) + " is more than the remaining "
                                  + std::to_string(Remaining()) + " bytes can hold");
        return count;
    }

    void ReadHeader()
    {
        // std::equal below reads four bytes from the stream without a check of its own.
        Need(Magic.size(), "magic");
        if (!std::equal(Magic.begin(), Magic.end(), m_bytes.begin()))
            Fail(0, "it does not begin with \"PWTR\"");
        m_offset = Magic.size();
        const std::uint16_t version = Number<std::uint16_t>("version");
        if (version != Version)
            Fail(Magic.size(), "version " + std::to_string(version) + " is not version " + std::to_string(Version)
                                   + ", the one this program reads");
    }

    void ReadColumns()
    {
        const std::size_t columnsOffset = m_offset;
        const std::uint32_t count = Count("column count", MaxColumns, sizeof(std::uint32_t));
        std::vector<std::string> columns;
        for (std::uint32_t column = 0; column < count; ++column)
            columns.push_back(Text("column name"));
        // This form of std::equal also compares the number of names. Once it passes, ReadNodes can
        // use the size of m_columns as the number of cells per node.
        if (!std::equal(columns.begin(), columns.end(), m_columns.begin(), m_columns.end()))
            Fail(columnsOffset, "it holds the columns " + Quoted(columns) + ", this tree has " + Quoted(m_columns));
    }

    void ReadNodes()
    {
        const std::size_t columnCount = m_columns.size();
        // A cell takes at least its kind byte, so with 2 columns a node needs 8 + 2 bytes. Five
        // nodes then need 50, plus 4 for the top-level count that comes first.
        const std::uint32_t nodeCount = Count("node count", MaxNodes, NodeHeadSize + columnCount,
                                              sizeof(std::uint32_t));
        const std::size_t topLevelOffset = m_offset;
        const std::uint32_t topLevelCount = Number<std::uint32_t>("top-level count");
        if (topLevelCount > nodeCount)
            Fail(topLevelOffset,
                 std::to_string(topLevelCount) + " top-level nodes among " + std::to_string(nodeCount) + " nodes");

        // One flag per flat position. With the range check, nodeCount nodes and no position twice,
        // the positions end up as a permutation of 0 to nodeCount - 1.
        std::vector<bool> taken(nodeCount);
        m_tree.nodes.reserve(nodeCount);
        std::vector<Frame> frames{{-1, topLevelCount}};
        // Equals the sum of childrenLeft over all frames.
        std::int64_t placesLeft = topLevelCount;  // children announced and not yet read
        for (std::uint32_t read = 0; read < nodeCount; ++read) {
            const std::size_t nodeOffset = m_offset;
            // Has to precede the popping loop: with no place left every frame is at zero, and the
            // loop would empty the stack and then ask for its back.
            if (placesLeft == 0)
                Fail(nodeOffset, "the hierarchy holds " + std::to_string(read) + " nodes, the node count says "
                                     + std::to_string(nodeCount));
            // Finished frames are dropped only when another node arrives, so one node can close
            // several levels at once.
            while (frames.back().childrenLeft == 0)
                frames.pop_back();
            // After the popping, the stack's size is this node's level, 1 for the top level; level
            // 4096 passes and 4097 fails.
            if (frames.size() > std::size_t(MaxDepth))
                Fail(nodeOffset, "the tree is deeper than " + std::to_string(MaxDepth) + " levels");

            const std::uint32_t position = Number<std::uint32_t>("flat position");
            if (position >= nodeCount)
                Fail(nodeOffset, "flat position " + std::to_string(position) + " is outside the "
                                     + std::to_string(nodeCount) + " nodes");
            if (taken[position])
                Fail(nodeOffset, "flat position " + std::to_string(position) + " is taken twice");
            taken[position] = true;
            const std::uint32_t childCount = Number<std::uint32_t>("child count");
            // The node fills one place and opens childCount new ones. With 5 nodes, 2 of them
            // top-level, a first node with 3 children leaves 2 + 3 - 1 = 4 places for the 4 nodes
            // to come; 4 children would make 5 and fail. At the last node the bound is 0, so no
            // announced child can be missing when the loop ends.
            placesLeft += std::int64_t(childCount) - 1;
            if (placesLeft > std::int64_t(nodeCount) - read - 1)
                Fail(nodeOffset + 4, std::to_string(childCount) + " children are more than the nodes left");

            Node node{position, frames.back().parent, {}};
            // Counted off before this node's own frame is pushed, as back() would then be the
            // wrong frame.
            --frames.back().childrenLeft;
            node.cells.reserve(columnCount);
            for (std::size_t column = 0; column < columnCount; ++column)
                node.cells.push_back(ReadCell());
            m_tree.nodes.push_back(std::move(node));
            // The index is that of the node just stored. A leaf pushes no frame.
            if (childCount > 0)
                frames.push_back({std::int64_t(m_tree.nodes.size() - 1), childCount});
        }
    }

    Cell ReadCell()
    {
        const std::size_t cellOffset = m_offset;
        switch (const std::uint8_t kind = Number<std::uint8_t>("cell kind")) {
        case KindEmpty:
            return {};
        case KindBoolean:
            // Any other byte reaches Fail, which does not return, so control never runs on into
            // the text case.
            if (const std::uint8_t value = Number<std::uint8_t>("Boolean value"); value <= 1)
                return {Cell::Kind::Boolean, value == 1, {}};
            Fail(cellOffset + 1, "a Boolean value is neither 0 nor 1");
        case KindText:
            return {Cell::Kind::Text, false, Text("cell text")};
        default:
            Fail(cellOffset, "unknown cell kind " + std::to_string(kind));
        }
    }

    ByteSpan m_bytes;
    std::span<const std::string_view> m_columns;
    // The next unread byte, never past the end of m_bytes.
    std::size_t m_offset = 0;
    Tree m_tree;
};

}  // namespace

Tree ReadStream(ByteSpan bytes, std::span<const std::string_view> columns)
{
    return StreamReader(bytes, columns).Read();
}

}  // namespace pw::tree
