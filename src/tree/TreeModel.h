// The tree behind the file tree and the table of contents: nodes with named
// cells, their hierarchy, and the flat list of all nodes in creation order.
#pragma once

#include "tree/TreeCell.h"

#include <QAnyStringView>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace pw {

class TreeModel;

// A node of a TreeModel. The model owns it; a node pointer stays valid until
// the node is deleted, the model is cleared or a stream is read into it, so it
// may serve as a handle (for instance an item model's internal pointer).
// Nodes change only through their model.
class TreeNode {
public:
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    // The parent node; null for a top-level node.
    TreeNode* Parent() const { return m_parent && m_parent->m_parent ? m_parent : nullptr; }
    // The place among the parent's children (or among the top-level nodes).
    int Row() const { return m_row; }
    int ChildCount() const { return int(m_children.size()); }
    bool HasChildren() const { return !m_children.empty(); }
    // Throws Error for a row outside 0..ChildCount()-1.
    TreeNode* Child(int row) const;
    // 0 for a top-level node, 1 for its children, and so on. Walks up.
    int Level() const;
    // The place in the model's flat list.
    int FlatPosition() const { return m_flatPosition; }

    // Throw Error for a column the model does not have.
    const TreeCell& Cell(int column) const;
    const TreeCell& Cell(QAnyStringView column) const;

private:
    friend class TreeModel;
    friend void ReadTreeStream(QByteArrayView bytes, TreeModel& tree);
    TreeNode(TreeModel* model, int columnCount) : m_model(model), m_cells(columnCount) {}

    TreeModel* m_model;
    TreeNode* m_parent = nullptr;  // the model's hidden root for a top-level node
    std::vector<TreeNode*> m_children;
    std::vector<TreeCell> m_cells;
    int m_row = 0;
    int m_flatPosition = 0;
};

// Told about every change of a TreeModel, before and after, so that an item
// model can announce it to its views. Called on the thread that changes the
// model; a callback must not change the model. Parents are null for the top
// level; rows are those of the moment of the call.
class TreeObserver {
public:
    virtual ~TreeObserver() = default;
    virtual void AboutToInsert(TreeNode* parent, int row) = 0;
    virtual void Inserted(TreeNode* node) = 0;
    // The node and its whole subtree are about to go.
    virtual void AboutToRemove(TreeNode* node) = 0;
    virtual void Removed() = 0;
    // `row` counts the new parent's children before the move, as
    // QAbstractItemModel::beginMoveRows does.
    virtual void AboutToMove(TreeNode* node, TreeNode* newParent, int row) = 0;
    virtual void Moved(TreeNode* node) = 0;
    virtual void CellChanged(TreeNode* node, int column) = 0;
    // Every node is about to be replaced (clearing, reading a stream).
    virtual void AboutToReset() = 0;
    virtual void Reset() = 0;
};

// A forest of nodes with one cell per column, plus the flat list of all nodes
// in creation order: a new node joins its end wherever it is placed, a deleted
// subtree leaves it and the gap closes, a move leaves it unchanged.
// Not thread-safe; every call throws Error on misuse and leaves the model as
// it was. Wherever a parent is asked for, null means the top level.
class TreeModel {
public:
    // The column names, fixed for the model's life. Throws Error when a name
    // is given twice.
    explicit TreeModel(QStringList columns);
    ~TreeModel();
    TreeModel(const TreeModel&) = delete;
    TreeModel& operator=(const TreeModel&) = delete;

    const QStringList& Columns() const { return m_columns; }
    // -1 when the model has no such column.
    int ColumnIndex(QAnyStringView name) const;

    // The observer is borrowed; null stops the notifications.
    void SetObserver(TreeObserver* observer) { m_observer = observer; }

    int NodeCount() const { return int(m_flat.size()); }
    // Throws Error for a position outside 0..NodeCount()-1.
    TreeNode* NodeAt(int flatPosition) const;
    // The flat list, in order, as TreeNode pointers, copied at the call. (Not a
    // view: clang 14 cannot compile the standard library's views.)
    std::vector<TreeNode*> Nodes() const;
    // The first node from `fromPosition` on in flat order that `test` accepts; null when none.
    TreeNode* FindNode(const std::function<bool(const TreeNode&)>& test, int fromPosition = 0) const;

    int ChildCount(const TreeNode* parent) const;
    // Throws Error for a row outside 0..ChildCount(parent)-1.
    TreeNode* Child(const TreeNode* parent, int row) const;

    // A new node with empty cells as the last child of `parent`.
    TreeNode* AddChild(TreeNode* parent);
    // A new node with empty cells just before `sibling`, at its level.
    TreeNode* InsertBefore(TreeNode* sibling);
    // Moves `node` with its subtree before the child now at `row` of
    // `newParent` (row == ChildCount(newParent) puts it last). Moving a node
    // to where it is does nothing; throws Error when `newParent` is the node
    // itself or lies below it, or for a row out of range.
    void Move(TreeNode* node, TreeNode* newParent, int row);
    // Deletes `node` with its subtree; their pointers become invalid.
    void Delete(TreeNode* node);
    void Clear();

    void SetCell(TreeNode* node, int column, TreeCell value);
    void SetCell(TreeNode* node, QAnyStringView column, TreeCell value);

private:
    friend class TreeNode;
    friend void ReadTreeStream(QByteArrayView bytes, TreeModel& tree);

    TreeNode* Holder(TreeNode* parentOrNull) { return parentOrNull ? parentOrNull : &m_root; }
    const TreeNode* Holder(const TreeNode* parentOrNull) const { return parentOrNull ? parentOrNull : &m_root; }
    void CheckOwned(const TreeNode* node) const;
    int RequiredColumn(QAnyStringView name) const;
    TreeNode* CreateChild(TreeNode* parent, int row);
    static void RenumberRows(TreeNode* holder, int firstRow);
    // Replaces every node by `flat`, whose nodes hang below `topLevel`.
    void Replace(std::vector<std::unique_ptr<TreeNode>> flat, std::vector<TreeNode*> topLevel);

    QStringList m_columns;
    TreeNode m_root;  // hidden; its children are the top-level nodes
    std::vector<std::unique_ptr<TreeNode>> m_flat;
    TreeObserver* m_observer = nullptr;
};

}  // namespace pw
