// The file tree as the basic settings page shows it: names with folder and
// file pictures, and the marks "Start", "Search" and "Include" as check boxes
// where a node can carry them.
#pragma once

#include "ui/TreeItemModel.h"

namespace pw {

// Over a tree made by NewSourceTree(). Columns are the tree's; "RealPath" and
// "IsDir" are for the view to hide. "Search" toggles in place; a click on
// "Include" asks IncludeToggled and "Start" takes no click of its own (the
// page decides both, see SourceMarks.h).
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
    // The author clicked the "Include" box of `node`.
    void IncludeToggled(pw::TreeNode* node);

private:
    bool IsMarkColumn(int column) const { return column == m_start || column == m_search || column == m_include; }

    int m_source, m_start, m_search, m_include, m_realPath, m_isDir;
};

}  // namespace pw
