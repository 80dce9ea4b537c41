// Display rules of the file tree's cells.
#include "ui/SourceTreeItemModel.h"

#include "compile/SourceMarks.h"
#include "compile/SourceTree.h"

#include <QIcon>

namespace pw {

using namespace SourceColumn;

// The captions match the tree's columns by position, while the indexes are looked up by column
// key. They are looked up once here, and data() and flags() compare against them.
SourceTreeItemModel::SourceTreeItemModel(TreeModel& tree, QObject* parent)
    : TreeItemModel(tree, {"Source", "Start", "Search", "Include", "RealPath", "IsDir"}, parent),
      m_source(tree.ColumnIndex(Source)), m_start(tree.ColumnIndex(StartPage)), m_search(tree.ColumnIndex(Search)),
      m_include(tree.ColumnIndex(Include)), m_realPath(tree.ColumnIndex(RealPath)), m_isDir(tree.ColumnIndex(IsDir))
{}

QVariant SourceTreeItemModel::data(const QModelIndex& index, int role) const
{
    const TreeNode* node = NodeOf(index);
    if (!node)
        return {};
    const int column = index.column();
    if (column == m_source && role == Qt::DecorationRole) {
        // The icons are made on the first call and then shared by all later ones, since views ask
        // for decorations on every repaint.
        static const QIcon folder(QStringLiteral(":/icons/folder.svg")), file(QStringLiteral(":/icons/file.svg"));
        return node->Cell(m_isDir).IsTrue() ? folder : file;
    }
    if (IsMarkColumn(column)) {
        // A flag shows as a box or as a blank cell, never as a word.
        if (role != Qt::CheckStateRole)
            return {};
        // Folders are handled before the cell is read, because their box is worked out from the
        // files below and not from a value of their own.
        if (IsFolder(*node))
            return FolderMarks(*node, column);
        if (!HasMarkBox(*node, Tree().Columns()[column]))
            return {};
        return node->Cell(column).IsTrue() ? Qt::Checked : Qt::Unchecked;
    }
    return TreeItemModel::data(index, role);
}

bool SourceTreeItemModel::IsFolder(const TreeNode& node) const
{
    // The IsDir cell is asked too, so that a directory without children still counts as a folder.
    return node.HasChildren() || node.Cell(m_isDir).IsTrue();
}

QVariant SourceTreeItemModel::FolderMarks(const TreeNode& folder, int column) const
{
    // A folder never sums up "Start"; its cell in that column stays blank.
    if (column == m_start)
        return {};
    const std::optional<MarkCount> marks = CountMarksBelow(folder, Tree().Columns()[column]);
    if (!marks)
        return {};
    switch (*marks) {
    case MarkCount::None:
        return Qt::Unchecked;
    // With three files below, one marked gives a partly filled box and three marked give a full
    // one.
    case MarkCount::Some:
        return Qt::PartiallyChecked;
    case MarkCount::All:
        break;
    }
    return Qt::Checked;
}

Qt::ItemFlags SourceTreeItemModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = TreeItemModel::flags(index);
    const TreeNode* node = NodeOf(index);
    const int column = index.column();
    // "Start" leaves here with the plain flags, so its box is shown by data() but cannot be
    // toggled.
    if (!node || (column != m_search && column != m_include))
        return flags;
    // An invalid QVariant means that data() draws no box, so the same call decides whether there
    // is one to click.
    if (IsFolder(*node))
        return FolderMarks(*node, column).isValid() ? flags | Qt::ItemIsUserCheckable : flags;
    if (!HasMarkBox(*node, Tree().Columns()[column]))
        return flags;
    // The start page's "Include" cannot be cleared.
    if (column == m_include && node->Cell(m_start).IsTrue())
        return flags;
    return flags | Qt::ItemIsUserCheckable;
}

bool SourceTreeItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TreeNode* node = NodeOf(index);
    // The flags are asked again because setData can be called without a view having checked them.
    if (!node || role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    Q_UNUSED(value);  // the page decides what a click sets
    // No cell is written here. If a slot changes the tree, the tree's observer announces that
    // change to the views.
    emit MarkClicked(node, index.column());
    return true;
}

}  // namespace pw
