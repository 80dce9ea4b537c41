// Shows a TreeModel to Qt's views: one row per node, one column per tree
// column; text cells as text, Boolean cells as check boxes.
#pragma once

#include "tree/TreeModel.h"

#include <QAbstractItemModel>
#include <functional>

namespace pw {

// Observes the tree it shows (it takes the tree's one observer slot) and
// announces every change to its views; the tree must outlive it. GUI thread
// only, like the views.
class TreeItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // `captions` name the tree's columns, in order, for the header.
    TreeItemModel(TreeModel& tree, QStringList captions, QObject* parent = nullptr);
    ~TreeItemModel() override;

    TreeModel& Tree() const { return m_tree; }
    // The node an index stands for; null for the invalid index.
    static TreeNode* NodeOf(const QModelIndex& index);
    QModelIndex IndexOf(const TreeNode* node, int column = 0) const;

    // Runs a large change of the tree (a scan, a load) with the views told
    // once, as a reset, instead of node by node. Rethrows what `change`
    // throws, after the views have been told.
    void ResetAround(const std::function<void()>& change);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    class Announcer;
    TreeModel& m_tree;
    QStringList m_captions;
    std::unique_ptr<Announcer> m_announcer;
};

}  // namespace pw
