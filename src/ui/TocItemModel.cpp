// Editing rules of the contents tree's cells.
#include "ui/TocItemModel.h"

#include "project/TocEditing.h"

namespace pw {

TocItemModel::TocItemModel(TreeModel& tree, QObject* parent)
    : TreeItemModel(tree, {QStringLiteral("TOC"), QStringLiteral("Path")}, parent)
{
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
    Tree().SetCell(node, index.column(), value.toString());
    return true;
}

}  // namespace pw
