// Writing and reading the tree stream; the reader trusts none of its bytes.
#include "tree/TreeStream.h"

#include "Error.h"
#include "tree/TreeModel.h"

#include <QStringDecoder>
#include <QtEndian>

namespace pw {

namespace {

// Turns a tree into bytes and back with its own parser. The writer walks the hierarchy with a
// stack and appends each node's flat position, child count and cells. TreeStreamReader moves
// m_offset through header, columns and nodes in that order, and checks lengths and counts against
// the bytes left before using them; a mismatch ends in Fail(), which throws with the offset. The
// nodes gather in m_flat and m_topLevel, and the tree changes only when Read() passes them to
// Replace().
constexpr char Magic[] = {'P', 'W', 'T', 'R'};
// Four bytes: a braced list of characters has no closing zero, unlike a string literal.
constexpr qsizetype MagicSize = sizeof(Magic);
// The type matters as well as the value: Append() writes it as two bytes.
constexpr quint16 Version = 1;

// The kind byte that opens every cell.
constexpr quint8 KindEmpty = 0;
constexpr quint8 KindBoolean = 1;  // followed by one byte, 0 or 1
constexpr quint8 KindText = 2;     // followed by a UInt32 length and that many UTF-8 bytes

// Flat position and child count; the cells follow.
constexpr qsizetype NodeHeadSize = 8;

template <typename Int>
void Append(QByteArray& out, Int value)
{
    const Int le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void AppendText(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The cast fixes the prefix at four bytes, whatever the width of qsizetype on the platform.
    Append(out, quint32(utf8.size()));
    out.append(utf8);
}

void AppendCell(QByteArray& out, const TreeCell& cell)
{
    switch (cell.Kind()) {
    case CellKind::Empty:
        Append(out, KindEmpty);
        break;
    case CellKind::Boolean:
        Append(out, KindBoolean);
        Append(out, quint8(cell.IsTrue() ? 1 : 0));
        break;
    case CellKind::Text:
        Append(out, KindText);
        AppendText(out, cell.Text());
        break;
    }
}

// Both counts are known up front, so a tree too large is refused before any work; depth shows only
// during the walk.
void CheckWritable(const TreeModel& tree)
{
    if (tree.Columns().size() > MaxTreeColumns)
        throw Error(QStringLiteral("A tree with more than %1 columns cannot be stored").arg(MaxTreeColumns));
    if (tree.NodeCount() > MaxTreeNodes)
        throw Error(QStringLiteral("A tree with more than %1 nodes cannot be stored").arg(MaxTreeNodes));
}

}  // namespace

QByteArray WriteTreeStream(const TreeModel& tree)
{
    CheckWritable(tree);
    QByteArray out(Magic, MagicSize);
    Append(out, Version);
    Append(out, quint32(tree.Columns().size()));
    for (const QString& name : tree.Columns())
        AppendText(out, name);
    Append(out, quint32(tree.NodeCount()));
    Append(out, quint32(tree.ChildCount(nullptr)));

    // Hierarchy order (each node before its children, siblings in row order),
    // kept on an explicit stack so that depth costs no call stack.
    struct Pending { const TreeNode* node; int level; };
    std::vector<Pending> stack;
    // The stack reverses what it is given, so siblings go in backwards to come out in row order.
    for (int row = tree.ChildCount(nullptr) - 1; row >= 0; --row)
        stack.push_back({tree.Child(nullptr, row), 0});
    while (!stack.empty()) {
        const auto [node, level] = stack.back();
        stack.pop_back();
        // Levels count from 0 here, so the deepest one allowed is MaxTreeDepth - 1.
        if (level >= MaxTreeDepth)
            throw Error(QStringLiteral("A tree deeper than %1 levels cannot be stored").arg(MaxTreeDepth));
        Append(out, quint32(node->FlatPosition()));
        // The child counts alone carry the hierarchy: the reader takes that many following
        // subtrees as the node's children.
        Append(out, quint32(node->ChildCount()));
        for (int column = 0; column < tree.Columns().size(); ++column)
            AppendCell(out, node->Cell(column));
        for (int row = node->ChildCount() - 1; row >= 0; --row)
            stack.push_back({node->Child(row), level + 1});
    }
    return out;
}

// Builds the nodes aside and hands them to the tree only when the whole
// stream has proved sound.
class TreeStreamReader {
public:
    TreeStreamReader(QByteArrayView bytes, TreeModel& tree) : m_bytes(bytes), m_tree(tree) {}

    // The column check must come before the nodes, whose number of cells is taken from the tree
    // and not from the stream.
    void Read()
    {
        ReadHeader();
        ReadColumns();
        ReadNodes();
        if (m_offset != m_bytes.size())
            Fail(m_offset, QStringLiteral("the tree ends before the stream does (%1 more bytes)").arg(Remaining()));
        m_tree.Replace(std::move(m_flat), std::move(m_topLevel));
    }

private:
    // One per level on the way down: whose children come next, how many are left.
    struct Frame {
        TreeNode* parent;  // null for the top level
        quint32 childrenLeft;
    };

    [[noreturn]] static void Fail(qsizetype offset, const QString& what)
    {
        // The text goes in last, so a percent sign in it is not taken for a placeholder.
        throw Error(QStringLiteral("tree stream is damaged at offset %1: %2").arg(offset).arg(what));
    }

    qsizetype Remaining() const { return m_bytes.size() - m_offset; }

    // Compares with what remains instead of adding to the offset, so a huge size cannot overflow;
    // qint64 holds any quint32 length without a change of sign.
    void Need(qint64 size, const char* field) const
    {
        if (size > Remaining())
            Fail(m_offset, QStringLiteral("the %1 needs %2 bytes, only %3 remain").arg(QLatin1StringView(field)).arg(size).arg(Remaining()));
    }

    template <typename Int>
    Int Number(const char* field)
    {
        Need(sizeof(Int), field);
        const Int value = qFromLittleEndian<Int>(m_bytes.data() + m_offset);
        m_offset += sizeof(Int);
        return value;
    }

    QString Text(const char* field)
    {
        const qsizetype lengthOffset = m_offset;
        const quint32 length = Number<quint32>(field);
        Need(length, field);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // decode() converts only when its result becomes a QString, so hasError() has its answer
        // only after this line.
        QString text = decoder.decode(m_bytes.sliced(m_offset, length));
        if (decoder.hasError())
            Fail(lengthOffset, QStringLiteral("the %1 is not valid UTF-8").arg(QLatin1StringView(field)));
        m_offset += length;
        return text;
    }

    // A count of items of at least `itemSize` bytes each, all still to come
    // after `between` more bytes.
    quint32 Count(const char* field, quint32 limit, qsizetype itemSize, qsizetype between = 0)
    {
        const qsizetype countOffset = m_offset;
        const quint32 count = Number<quint32>(field);
        if (count > limit)
            Fail(countOffset, QStringLiteral("the %1 %2 exceeds the limit of %3").arg(QLatin1StringView(field)).arg(count).arg(limit));
        // Stops a false count before it sizes any storage. With 2 columns a node takes at least 8
        // + 2 bytes, so 100 nodes and the 4 bytes between need 1004.
        if (qint64(count) * itemSize + between > Remaining())
            Fail(countOffset, QStringLiteral("the %1 %2 is more than the remaining %3 bytes can hold").arg(QLatin1StringView(field)).arg(count).arg(Remaining()));
        return count;
    }

    void ReadHeader()
    {
        Need(MagicSize, "magic");
        if (m_bytes.first(MagicSize) != QByteArrayView(Magic, MagicSize))
            Fail(0, QStringLiteral("it does not begin with \"PWTR\""));
        m_offset = MagicSize;
        const quint16 version = Number<quint16>("version");
        if (version != Version)
            Fail(MagicSize, QStringLiteral("version %1 is not version %2, the one this program reads").arg(version).arg(Version));
    }

    void ReadColumns()
    {
        const qsizetype columnsOffset = m_offset;
        const quint32 count = Count("column count", MaxTreeColumns, sizeof(quint32));
        QStringList columns;
        for (quint32 column = 0; column < count; ++column)
            columns.append(Text("column name"));
        // Both lists go in with one arg() call, so a column name containing %2 is left as it is.
        if (columns != m_tree.Columns())
            Fail(columnsOffset, QStringLiteral("it holds the columns \"%1\", this tree has \"%2\"")
                                    .arg(columns.join(QStringLiteral("\", \"")), m_tree.Columns().join(QStringLiteral("\", \""))));
    }

    void ReadNodes()
    {
        const int columnCount = int(m_tree.Columns().size());
        // A cell takes at least its kind byte, hence one byte per column; the bytes between are
        // the top-level count.
        const quint32 nodeCount = Count("node count", MaxTreeNodes, NodeHeadSize + columnCount, sizeof(quint32));
        const qsizetype topLevelOffset = m_offset;
        const quint32 topLevelCount = Number<quint32>("top-level count");
        if (topLevelCount > nodeCount)
            Fail(topLevelOffset, QStringLiteral("%1 top-level nodes among %2 nodes").arg(topLevelCount).arg(nodeCount));

        m_flat.resize(nodeCount);
        std::vector<Frame> frames{{nullptr, topLevelCount}};
        // Equals the sum of childrenLeft over all frames.
        qint64 placesLeft = topLevelCount;  // children announced and not yet read
        for (quint32 read = 0; read < nodeCount; ++read) {
            const qsizetype nodeOffset = m_offset;
            // Must come before the loop below, which relies on some frame still having children
            // left.
            if (placesLeft == 0)
                Fail(nodeOffset, QStringLiteral("the hierarchy holds %1 nodes, the node count says %2").arg(read).arg(nodeCount));
            while (frames.back().childrenLeft == 0)
                frames.pop_back();
            // With the finished frames on top gone, the number of frames is the node's level,
            // counting the top level as 1.
            if (frames.size() > size_t(MaxTreeDepth))
                Fail(nodeOffset, QStringLiteral("the tree is deeper than %1 levels").arg(MaxTreeDepth));

            const quint32 position = Number<quint32>("flat position");
            if (position >= nodeCount)
                Fail(nodeOffset, QStringLiteral("flat position %1 is outside the %2 nodes").arg(position).arg(nodeCount));
            // With every position below nodeCount and none repeated, all slots are filled at the
            // end.
            if (m_flat[position])
                Fail(nodeOffset, QStringLiteral("flat position %1 is taken twice").arg(position));
            const quint32 childCount = Number<quint32>("child count");
            placesLeft += qint64(childCount) - 1;
            // No more children may be announced than nodes are left. With 3 nodes, 1 of them
            // top-level, a first child count of 2 gives 1 + 2 - 1 = 2 for the 2 nodes left and
            // passes; 3 is refused. After the last node the limit is 0, so no announced child is
            // missing.
            if (placesLeft > qint64(nodeCount) - read - 1)
                Fail(nodeOffset + 4, QStringLiteral("%1 children are more than the nodes left").arg(childCount));

            // Uses the frame before the push_back below, which may move the frames in memory.
            TreeNode* node = Place(position, frames.back());
            for (int column = 0; column < columnCount; ++column)
                node->m_cells[column] = ReadCell();
            if (childCount > 0)
                frames.push_back({node, childCount});
        }
    }

    TreeNode* Place(quint32 position, Frame& frame)
    {
        m_flat[position].reset(new TreeNode(&m_tree, int(m_tree.Columns().size())));
        TreeNode* node = m_flat[position].get();
        node->m_flatPosition = int(position);
        node->m_parent = frame.parent;  // the tree's root takes the top level on Replace
        std::vector<TreeNode*>& siblings = frame.parent ? frame.parent->m_children : m_topLevel;
        node->m_row = int(siblings.size());
        siblings.push_back(node);
        --frame.childrenLeft;
        return node;
    }

    TreeCell ReadCell()
    {
        const qsizetype cellOffset = m_offset;
        switch (const quint8 kind = Number<quint8>("cell kind")) {
        case KindEmpty:
            return {};
        case KindBoolean:
            if (const quint8 value = Number<quint8>("Boolean value"); value <= 1)
                return TreeCell(value == 1);
            // Fail() does not return, so control cannot run on into the text case.
            Fail(cellOffset + 1, QStringLiteral("a Boolean value is neither 0 nor 1"));
        case KindText:
            return TreeCell(Text("cell text"));
        default:
            Fail(cellOffset, QStringLiteral("unknown cell kind %1").arg(kind));
        }
    }

    QByteArrayView m_bytes;
    TreeModel& m_tree;
    qsizetype m_offset = 0;
    // Owns the nodes until Read() hands them over; if it throws first, they go with the reader.
    std::vector<std::unique_ptr<TreeNode>> m_flat;
    std::vector<TreeNode*> m_topLevel;
};

void ReadTreeStream(QByteArrayView bytes, TreeModel& tree)
{
    // A fresh reader for each call, since Read() does not reset the offset or the node lists.
    TreeStreamReader(bytes, tree).Read();
}

}  // namespace pw
