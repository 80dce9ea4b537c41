// Writing the tree stream, and reading it into a tree through the format library.
#include "tree/TreeModelStream.h"

#include "Error.h"
#include "format/TreeStream.h"
#include "tree/TreeModel.h"

#include <QStringDecoder>
#include <QtEndian>

namespace pw {

namespace {

using tree::KindBoolean;
using tree::KindEmpty;
using tree::KindText;

// Stores a tree as little-endian bytes and rebuilds it. The writer checks the limits, writes the
// column names and counts, then each node with its flat position, child count and cells, parents
// before children. The reader has tree::ReadStream() parse the bytes into plain records, turns
// these into nodes beside the tree, and swaps them in with Replace() as its last step, so a throw
// before that leaves the tree alone.
template <typename Int>
void Append(QByteArray& out, Int value)
{
    // The argument's type sets the width, hence the casts at the calls: quint32 258 becomes the
    // bytes 02 01 00 00.
    const Int le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void AppendText(QByteArray& out, const QString& text)
{
    // The length counts UTF-8 bytes, not characters: "é" is stored with length 2.
    const QByteArray utf8 = text.toUtf8();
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

// Depth is not checked here; the writer finds it while walking the nodes.
void CheckWritable(const TreeModel& tree)
{
    if (tree.Columns().size() > MaxTreeColumns)
        throw Error(QStringLiteral("A tree with more than %1 columns cannot be stored").arg(MaxTreeColumns));
    if (tree.NodeCount() > MaxTreeNodes)
        throw Error(QStringLiteral("A tree with more than %1 nodes cannot be stored").arg(MaxTreeNodes));
}

TreeCell CellOf(const tree::Cell& cell)
{
    switch (cell.kind) {
    case tree::Cell::Kind::Boolean:
        return TreeCell(cell.value);
    case tree::Cell::Kind::Text: {
        // A leading byte order mark is part of the text, as stored.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return TreeCell(QString(decoder.decode(QByteArrayView(cell.text.data(), qsizetype(cell.text.size())))));
    }
    case tree::Cell::Kind::Empty:
        break;
    }
    return {};
}

}  // namespace

QByteArray WriteTreeStream(const TreeModel& tree)
{
    CheckWritable(tree);
    QByteArray out(tree::Magic.data(), tree::Magic.size());
    Append(out, tree::Version);
    Append(out, quint32(tree.Columns().size()));
    for (const QString& name : tree.Columns())
        AppendText(out, name);
    Append(out, quint32(tree.NodeCount()));
    Append(out, quint32(tree.ChildCount(nullptr)));

    // Hierarchy order (each node before its children, siblings in row order),
    // kept on an explicit stack so that depth costs no call stack.
    struct Pending {
        const TreeNode* node;
        int level;
    };
    std::vector<Pending> stack;
    // Pushed last to first, so that row 0 is popped first.
    for (int row = tree.ChildCount(nullptr) - 1; row >= 0; --row)
        stack.push_back({tree.Child(nullptr, row), 0});
    while (!stack.empty()) {
        // A copy, since pop_back() destroys the entry.
        const auto [node, level] = stack.back();
        stack.pop_back();
        if (level >= MaxTreeDepth)
            throw Error(QStringLiteral("A tree deeper than %1 levels cannot be stored").arg(MaxTreeDepth));
        // Nodes go out in hierarchy order, so creation order must be stored with them. With A and
        // B created first and then C below A, the order is A, C, B and the positions are 0, 2, 1.
        Append(out, quint32(node->FlatPosition()));
        Append(out, quint32(node->ChildCount()));
        for (int column = 0; column < tree.Columns().size(); ++column)
            AppendCell(out, node->Cell(column));
        for (int row = node->ChildCount() - 1; row >= 0; --row)
            stack.push_back({node->Child(row), level + 1});
    }
    return out;
}

// Hands the nodes to the tree only when the whole stream has proved sound.
void ReadTreeStream(QByteArrayView bytes, TreeModel& tree)
{
    // Owns the characters that the views in `columns` point to, so it must outlive the parse.
    std::vector<std::string> columnNames;
    for (const QString& column : tree.Columns())
        columnNames.push_back(column.toStdString());
    const std::vector<std::string_view> columns(columnNames.begin(), columnNames.end());
    const tree::Tree stream = FormatErrorsAsError([&] {
        return tree::ReadStream({reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())},
                                columns);
    });

    // Starts as null slots, each filled at its node's flat position, while the records come in
    // hierarchy order.
    std::vector<std::unique_ptr<TreeNode>> flat(stream.nodes.size());
    std::vector<TreeNode*> inOrder, topLevel;
    inOrder.reserve(stream.nodes.size());
    for (const tree::Node& stored : stream.nodes) {
        std::unique_ptr<TreeNode> node(new TreeNode(&tree, int(columns.size())));
        node->m_flatPosition = int(stored.flatPosition);
        // The stored parent is an index into the records handled so far, so a parent must come
        // before its children.
        node->m_parent = stored.parent < 0
                             ? nullptr
                             : inOrder[std::size_t(stored.parent)];  // the root takes the top level on Replace
        std::vector<TreeNode*>& siblings = node->m_parent ? node->m_parent->m_children : topLevel;
        // The number of siblings already linked gives the row, so record order becomes display
        // order.
        node->m_row = int(siblings.size());
        siblings.push_back(node.get());
        for (std::size_t column = 0; column < columns.size(); ++column)
            node->m_cells[int(column)] = CellOf(stored.cells[column]);
        inOrder.push_back(node.get());
        flat[stored.flatPosition] = std::move(node);
    }
    tree.Replace(std::move(flat), std::move(topLevel));
}

}  // namespace pw
