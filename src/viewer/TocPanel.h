// The table of contents in the side panel.
#pragma once

#include <QStandardItemModel>
#include <QWidget>

class QTreeView;

namespace pw {
class TreeModel;
}

namespace pw::viewer {

class TocPanel final : public QWidget {
    Q_OBJECT
public:
    // Shows a copy of `toc`; the tree is not kept.
    explicit TocPanel(const TreeModel& toc, QWidget* parent = nullptr);

    // Highlights the first entry that opens `entryName` (letter case and
    // fragment aside); clears the highlight when none does.
    void ShowCurrent(const QString& entryName);
    QTreeView* View() const { return m_view; }

signals:
    // An entry was clicked or activated from the keyboard.
    void OpenEntry(const QString& entryName);

private:
    void Activate(const QModelIndex& index);
    QModelIndex FindPath(const QString& entryName, const QModelIndex& parent) const;

    QStandardItemModel m_model;
    QTreeView* m_view;
};

}  // namespace pw::viewer
