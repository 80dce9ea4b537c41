// The tree list control of the basic settings page: a tree view that starts
// its own drags, hands drags over it to its page, asks before editing a cell
// and draws node pictures that may depend on whether a node is expanded.
#pragma once

#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QTreeView>
#include <functional>

namespace pw {

// Drag starts and drops are decisions of the page, so the view only reports
// them; the model needs no drag or drop flags. GUI thread only.
class TreeListView final : public QTreeView {
    Q_OBJECT
public:
    explicit TreeListView(QWidget* parent = nullptr);
    using QTreeView::edit;
    using QTreeView::sizeHintForColumn;

    // Asked before a cell goes into edit mode; without it every editable
    // cell may be edited.
    void SetEditing(std::function<bool(const QModelIndex&)> editing) { m_editing = std::move(editing); }
    // Column 0 shows `images[pick(index)]`; a pick outside the list shows none.
    void SetNodeImages(QList<QIcon> images, std::function<int(const QModelIndex&)> pick);
    // Drags carrying this format may enter; DragOver decides from there on.
    void SetDropFormat(const QString& format) { m_dropFormat = format; }
    // Closes the open cell editor, if any, dropping what was typed.
    void CancelEdit();
    // Closes the open cell editor, if any, keeping what was typed.
    void CommitEdit();

    // What the author sees of the tree: which nodes are open and selected,
    // the current cell and the scroll position. Nodes are known by the first
    // column's texts from the top down, so a look outlives a reset of the
    // model that gives the same nodes again.
    struct Look {
        QSet<QString> parents, expanded, selected;  // parents: the nodes that had children
        QString current;
        int currentColumn = 0;
        int verticalScroll = 0, horizontalScroll = 0;
    };
    Look KeepLook() const;
    // Shows the look again after a reset; a node that had no children in
    // the look (one that came back with the reset, or gained children) is
    // shown open.
    void RestoreLook(const Look& look);

signals:
    // The left button moved far enough after a press on a node.
    void StartDrag();
    // A drag moved over the nodes; accepting or ignoring the event decides
    // whether a drop is possible there. Positions are the viewport's.
    void DragOver(QDragMoveEvent* event);
    void DragDrop(QDropEvent* event);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // Tab and Backtab walk the shown cells of a row before going to the next
    // or the previous row, so that Tab in a title goes on to its path.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class ImageDelegate;
    QWidget* OpenEditor() const;
    void ForEachRow(const std::function<void(const QModelIndex&, const QString& key)>& visit) const;
    std::function<bool(const QModelIndex&)> m_editing;
    QString m_dropFormat;
    QPoint m_pressAt;
    bool m_pressOnNode = false;
};

}  // namespace pw
