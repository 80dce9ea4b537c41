// Nodes, hierarchy and flat list of a tree, with change notifications.
#include "tree/TreeModel.h"

#include "Error.h"

#include <QSet>
#include <algorithm>

namespace pw {

// Keeps a tree in two structures that must agree: m_flat owns the nodes in creation order, while
// each node's m_children holds borrowed pointers in display order. Inserting, moving and deleting
// check their arguments first, then announce the change to the observer, edit the links, renumber
// the rows and flat positions cached in the nodes, and report the change as done. Top-level nodes
// hang below a hidden root that callers see as null, so Holder() lets the same code serve every
// level.
TreeNode* TreeNode::Child(int row) const
{
    if (row < 0 || row >= ChildCount())
        throw Error(QStringLiteral("The tree node has no child at row %1").arg(row));
    return m_children[row];
}

int TreeNode::Level() const
{
    int level = 0;
    for (const TreeNode* up = Parent(); up; up = up->Parent())
        ++level;
    return level;
}

const TreeCell& TreeNode::Cell(int column) const
{
    if (column < 0 || column >= int(m_cells.size()))
        throw Error(QStringLiteral("The tree has no column %1").arg(column));
    return m_cells[column];
}

const TreeCell& TreeNode::Cell(QAnyStringView column) const
{
    // Needs no range check: RequiredColumn() throws for an unknown name, and a node handed out has
    // a cell for each column.
    return m_cells[m_model->RequiredColumn(column)];
}

TreeModel::TreeModel(QStringList columns) : m_columns(std::move(columns)), m_root(this, 0)
{
    if (QSet<QString>(m_columns.begin(), m_columns.end()).size() != m_columns.size())
        throw Error(QStringLiteral("A tree cannot have two columns of the same name"));
}

TreeModel::~TreeModel() = default;

int TreeModel::ColumnIndex(QAnyStringView name) const
{
    for (int column = 0; column < m_columns.size(); ++column) {
        if (QAnyStringView(m_columns[column]) == name)
            return column;
    }
    return -1;
}

int TreeModel::RequiredColumn(QAnyStringView name) const
{
    const int column = ColumnIndex(name);
    if (column < 0)
        throw Error(QStringLiteral("The tree has no column \"%1\"").arg(name.toString()));
    return column;
}

// The hidden root carries this model too, so it is refused by its address. The node is read here,
// so its pointer must still be valid.
void TreeModel::CheckOwned(const TreeNode* node) const
{
    if (!node || node->m_model != this || node == &m_root)
        throw Error(QStringLiteral("The tree node does not belong to this tree"));
}

TreeNode* TreeModel::NodeAt(int flatPosition) const
{
    if (flatPosition < 0 || flatPosition >= NodeCount())
        throw Error(QStringLiteral("The tree has no node at position %1").arg(flatPosition));
    return m_flat[flatPosition].get();
}

std::vector<TreeNode*> TreeModel::Nodes() const
{
    std::vector<TreeNode*> nodes;
    nodes.reserve(m_flat.size());
    for (const std::unique_ptr<TreeNode>& node : m_flat)
        nodes.push_back(node.get());
    return nodes;
}

TreeNode* TreeModel::FindNode(const std::function<bool(const TreeNode&)>& test, int fromPosition) const
{
    // A negative start counts as 0 and one past the end finds nothing. Pass the last hit's
    // FlatPosition() + 1 to go on to the next.
    for (int position = std::max(fromPosition, 0); position < NodeCount(); ++position) {
        if (test(*m_flat[position]))
            return m_flat[position].get();
    }
    return nullptr;
}

int TreeModel::ChildCount(const TreeNode* parent) const
{
    if (parent)
        CheckOwned(parent);
    return Holder(parent)->ChildCount();
}

TreeNode* TreeModel::Child(const TreeNode* parent, int row) const
{
    if (parent)
        CheckOwned(parent);
    return Holder(parent)->Child(row);
}

// Checks nothing itself: callers pass a parent of this tree and a row from 0 to its child count.
TreeNode* TreeModel::CreateChild(TreeNode* parent, int row)
{
    if (m_observer)
        m_observer->AboutToInsert(parent, row);
    TreeNode* holder = Holder(parent);
    std::unique_ptr<TreeNode> node(new TreeNode(this, int(m_columns.size())));
    node->m_parent = holder;
    // The old node count is the new node's position, so this must come before the push_back below.
    node->m_flatPosition = NodeCount();
    holder->m_children.insert(holder->m_children.begin() + row, node.get());
    RenumberRows(holder, row);
    m_flat.push_back(std::move(node));
    if (m_observer)
        m_observer->Inserted(m_flat.back().get());
    return m_flat.back().get();
}

// Rows are cached in the nodes, so a change to a child list must renumber from the first row that
// shifted.
void TreeModel::RenumberRows(TreeNode* holder, int firstRow)
{
    for (int row = firstRow; row < holder->ChildCount(); ++row)
        holder->m_children[row]->m_row = row;
}

TreeNode* TreeModel::AddChild(TreeNode* parent)
{
    // ChildCount() also checks that the parent belongs to this tree.
    return CreateChild(parent, ChildCount(parent));
}

TreeNode* TreeModel::InsertBefore(TreeNode* sibling)
{
    CheckOwned(sibling);
    return CreateChild(sibling->Parent(), sibling->Row());
}

void TreeModel::Move(TreeNode* node, TreeNode* newParent, int row)
{
    CheckOwned(node);
    if (row < 0 || row > ChildCount(newParent))
        throw Error(QStringLiteral("A tree node cannot move to row %1").arg(row));
    for (const TreeNode* up = newParent; up; up = up->Parent()) {
        if (up == node)
            throw Error(QStringLiteral("A tree node cannot move below itself"));
    }
    TreeNode* oldHolder = node->m_parent;
    TreeNode* newHolder = Holder(newParent);
    const int oldRow = node->m_row;
    // Both rows name the gap the node already fills: before itself and before its next sibling.
    if (oldHolder == newHolder && (row == oldRow || row == oldRow + 1))
        return;

    if (m_observer)
        m_observer->AboutToMove(node, newParent, row);
    oldHolder->m_children.erase(oldHolder->m_children.begin() + oldRow);
    // Taking the node out shifts the later rows down by one. Moving A of A B C D to row 3 leaves B
    // C D, so it goes in at row 2: B C A D.
    if (oldHolder == newHolder && row > oldRow)
        --row;
    newHolder->m_children.insert(newHolder->m_children.begin() + row, node);
    node->m_parent = newHolder;
    RenumberRows(oldHolder, oldRow);
    RenumberRows(newHolder, row);
    if (m_observer)
        m_observer->Moved(node);
}

void TreeModel::Delete(TreeNode* node)
{
    CheckOwned(node);
    if (m_observer)
        m_observer->AboutToRemove(node);
    TreeNode* holder = node->m_parent;
    holder->m_children.erase(holder->m_children.begin() + node->m_row);
    // The node is still alive, owned by m_flat, and its old row is now that of the next sibling.
    RenumberRows(holder, node->m_row);

    // Doomed nodes are marked by a null model, found without recursion.
    int firstGap = node->m_flatPosition;
    std::vector<TreeNode*> pending{node};
    while (!pending.empty()) {
        TreeNode* doomed = pending.back();
        pending.pop_back();
        doomed->m_model = nullptr;
        // After a move a child can stand before its parent in the flat list, so the lowest
        // position of the whole subtree is sought.
        firstGap = std::min(firstGap, doomed->m_flatPosition);
        pending.insert(pending.end(), doomed->m_children.begin(), doomed->m_children.end());
    }
    std::erase_if(m_flat, [](const std::unique_ptr<TreeNode>& flat) { return !flat->m_model; });
    for (int position = firstGap; position < NodeCount(); ++position)
        m_flat[position]->m_flatPosition = position;
    if (m_observer)
        m_observer->Removed();
}

void TreeModel::Clear()
{
    Replace({}, {});
}

void TreeModel::Replace(std::vector<std::unique_ptr<TreeNode>> flat, std::vector<TreeNode*> topLevel)
{
    if (m_observer)
        m_observer->AboutToReset();
    for (TreeNode* node : topLevel)
        node->m_parent = &m_root;
    m_root.m_children = std::move(topLevel);
    RenumberRows(&m_root, 0);
    // The old nodes are destroyed here, after the root has stopped pointing to them.
    m_flat = std::move(flat);
    if (m_observer)
        m_observer->Reset();
}

void TreeModel::SetCell(TreeNode* node, int column, TreeCell value)
{
    CheckOwned(node);
    // Cell() also rejects a bad column. An equal value sends no notification.
    if (node->Cell(column) == value)
        return;
    node->m_cells[column] = std::move(value);
    if (m_observer)
        m_observer->CellChanged(node, column);
}

void TreeModel::SetCell(TreeNode* node, QAnyStringView column, TreeCell value)
{
    SetCell(node, RequiredColumn(column), std::move(value));
}

}  // namespace pw
