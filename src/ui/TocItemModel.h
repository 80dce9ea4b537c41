// The table of contents as the basic settings page shows it: titles and
// paths as text cells, edited in place.
#pragma once

#include "ui/TreeItemModel.h"

namespace pw {

// Over a tree made by NewTocTree(): columns "TOC" and "Path". Cells offer
// editing; the page decides when an editor opens and setData refuses the
// cells TocCellEditable excludes. GUI thread only.
class TocItemModel final : public TreeItemModel {
    Q_OBJECT
public:
    explicit TocItemModel(TreeModel& tree, QObject* parent = nullptr);

    // A cell without a value offers an empty text to edit; paths show and
    // are typed with "/".
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};

}  // namespace pw
