// The adapter between TreeModel's observer and QAbstractItemModel's signals.
#include "ui/TreeItemModel.h"

namespace pw {

// Turns the tree's before/after calls into the item model's begin/end calls.
class TreeItemModel::Announcer final : public TreeObserver {
public:
    explicit Announcer(TreeItemModel& model) : m_model(model) {}

    void AboutToInsert(TreeNode* parent, int row) override
    {
        // One node is announced at a time, so first and last row are equal. A null parent becomes
        // the invalid index, which Qt reads as the top level.
        m_model.beginInsertRows(m_model.IndexOf(parent), row, row);
    }
    void Inserted(TreeNode*) override { m_model.endInsertRows(); }
    void AboutToRemove(TreeNode* node) override
    {
        // Parent and row are read now, while the node is still in the tree.
        m_model.beginRemoveRows(m_model.IndexOf(node->Parent()), node->Row(), node->Row());
    }
    void Removed() override { m_model.endRemoveRows(); }
    void AboutToMove(TreeNode* node, TreeNode* newParent, int row) override
    {
        const QModelIndex from = m_model.IndexOf(node->Parent());
        // Qt counts the target row as it was before the move. Under one parent, moving row 1 to
        // just after row 2 takes the target 3, not 2.
        m_model.beginMoveRows(from, node->Row(), node->Row(), m_model.IndexOf(newParent), row);
    }
    void Moved(TreeNode*) override { m_model.endMoveRows(); }
    void CellChanged(TreeNode* node, int) override
    {
        // A mark can change how the node's other cells show, so the whole row.
        emit m_model.dataChanged(m_model.IndexOf(node, 0), m_model.IndexOf(node, m_model.columnCount() - 1));
    }
    void AboutToReset() override { m_model.beginResetModel(); }
    void Reset() override { m_model.endResetModel(); }

private:
    TreeItemModel& m_model;
};

TreeItemModel::TreeItemModel(TreeModel& tree, QStringList captions, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree), m_captions(std::move(captions)),
      m_announcer(std::make_unique<Announcer>(*this))
{
    // From here on the tree's changes reach the views through the announcer, which calls the
    // protected begin and end methods on the model's behalf.
    m_tree.SetObserver(m_announcer.get());
}

TreeItemModel::~TreeItemModel()
{
    // The tree outlives the model, so it must let go of the announcer before that is freed.
    m_tree.SetObserver(nullptr);
}

TreeNode* TreeItemModel::NodeOf(const QModelIndex& index)
{
    // createIndex stored the node in the index, so this holds only for indexes of a TreeItemModel.
    // A default index carries null.
    return static_cast<TreeNode*>(index.internalPointer());
}

QModelIndex TreeItemModel::IndexOf(const TreeNode* node, int column) const
{
    return node ? createIndex(node->Row(), column, const_cast<TreeNode*>(node)) : QModelIndex();
}

void TreeItemModel::ResetAround(const std::function<void()>& change)
{
    beginResetModel();
    // With the observer detached, single changes announce nothing. Row signals inside a reset
    // would break Qt's rules for begin and end calls.
    m_tree.SetObserver(nullptr);
    // The destructor runs on return and on a throw alike. The observer goes back before
    // endResetModel, so a slot that reacts to the reset by changing the tree is announced
    // normally.
    struct Restore {
        TreeItemModel* model;
        ~Restore()
        {
            model->m_tree.SetObserver(model->m_announcer.get());
            model->endResetModel();
        }
    } restore{this};
    change();
}

QModelIndex TreeItemModel::index(int row, int column, const QModelIndex& parent) const
{
    const TreeNode* holder = NodeOf(parent);
    // Views and Qt's own helpers may ask for cells that do not exist. They get an invalid index,
    // and the tree is not asked for a child out of range.
    if (row < 0 || row >= m_tree.ChildCount(holder) || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, m_tree.Child(holder, row));
}

QModelIndex TreeItemModel::parent(const QModelIndex& child) const
{
    const TreeNode* node = NodeOf(child);
    // The parent's index is always in column 0, as Qt's views expect, whichever column the child
    // is in.
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TreeItemModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 carries children, by Qt's convention for trees.
    if (parent.column() > 0)
        return 0;
    return m_tree.ChildCount(NodeOf(parent));
}

int TreeItemModel::columnCount(const QModelIndex&) const
{
    return int(m_tree.Columns().size());
}

QVariant TreeItemModel::data(const QModelIndex& index, int role) const
{
    const TreeNode* node = NodeOf(index);
    if (!node)
        return {};
    const TreeCell& cell = node->Cell(index.column());
    // Text and Boolean cells answer to different roles, so a Boolean never shows as a word and a
    // text cell gets no box.
    if (cell.Kind() == CellKind::Text && (role == Qt::DisplayRole || role == Qt::EditRole))
        return cell.Text();
    if (cell.Kind() == CellKind::Boolean && role == Qt::CheckStateRole)
        return cell.IsTrue() ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant TreeItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_captions.size())
        return {};
    return m_captions[section];
}

Qt::ItemFlags TreeItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Neither editing nor checking is offered here; derived models add those flags where a cell
    // allows them.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace pw
