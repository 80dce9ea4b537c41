// The file tree as the basic settings page shows it: names with folder and
// file pictures, and the marks "Start", "Search" and "Include" as check boxes
// where a node can carry them.
#pragma once

#include "ui/TreeItemModel.h"

namespace pw {

// Over a tree made by NewSourceTree(). Columns are the tree's; "RealPath" and
// "IsDir" are for the view to hide. A folder's "Search" and "Include" show
// whether all, some or none of the files below it carry the mark. A click on
// a "Search" or "Include" box asks MarkClicked and "Start" takes no click of
// its own (the page decides, see SourceMarks.h).
class SourceTreeItemModel final : public TreeItemModel {
    Q_OBJECT
public:
    explicit SourceTreeItemModel(TreeModel& tree, QObject* parent = nullptr);

    int SourceColumnIndex() const { return m_source; }
    int StartColumnIndex() const { return m_start; }
    int SearchColumnIndex() const { return m_search; }
    int IncludeColumnIndex() const { return m_include; }
    int RealPathColumnIndex() const { return m_realPath; }
    int IsDirColumnIndex() const { return m_isDir; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The author clicked the "Search" or "Include" box of `node`.
    void MarkClicked(pw::TreeNode* node, int column);

private:
    bool IsMarkColumn(int column) const { return column == m_start || column == m_search || column == m_include; }
    // A folder's box: the marks of the files below it; none without files.
    QVariant FolderMarks(const TreeNode& folder, int column) const;
    bool IsFolder(const TreeNode& node) const;

    int m_source, m_start, m_search, m_include, m_realPath, m_isDir;
};

}  // namespace pw
