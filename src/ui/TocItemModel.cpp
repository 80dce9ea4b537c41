// Editing rules of the contents tree's cells.
#include "ui/TocItemModel.h"

#include "project/TocEditing.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"

namespace pw {

TocItemModel::TocItemModel(TreeModel& tree, QObject* parent)
    : TreeItemModel(tree, {QStringLiteral("TOC"), QStringLiteral("Path")}, parent)
{}

// Paths show with "/", as the desktop writes them; the entries keep "\\".
QVariant TocItemModel::data(const QModelIndex& index, int role) const
{
    const TreeNode* node = NodeOf(index);
    // Roles other than text, such as the check state, get the base model's answer.
    if (!node || (role != Qt::DisplayRole && role != Qt::EditRole))
        return TreeItemModel::data(index, role);
    // The text is a copy, so replacing the separators below changes only what is shown:
    // "img\a.png" appears as "img/a.png" and the entry stays as it was.
    QString text = node->Cell(index.column()).Text();
    return index.column() == Tree().ColumnIndex(TocColumn::ResPath) ? text.replace(u'\\', u'/') : text;
}

Qt::ItemFlags TocItemModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = TreeItemModel::flags(index);
    return index.isValid() ? flags | Qt::ItemIsEditable : flags;
}

bool TocItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TreeNode* node = NodeOf(index);
    if (!node || role != Qt::EditRole || !TocCellEditable(Tree(), node, index.column()))
        return false;
    QString text = value.toString();
    // This reverses data(): a typed "img/a.png" is stored as "img\a.png". Only the path column is
    // converted, so a slash in a title survives.
    if (index.column() == Tree().ColumnIndex(TocColumn::ResPath))
        text.replace(u'/', u'\\');
    // dataChanged is not emitted here; it comes from the base model's observer of the tree.
    Tree().SetCell(node, index.column(), text);
    return true;
}

}  // namespace pw
