// The tree list control.
#include "ui/TreeListView.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QHash>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace pw {

// Puts the picked node picture into column 0 of each row.
class TreeListView::ImageDelegate final : public QStyledItemDelegate {
public:
    // `pick` is kept and asked again each time a cell's style option is filled, so the picture can
    // follow a state that changes, such as a node being opened, without a new delegate.
    ImageDelegate(QList<QIcon> images, std::function<int(const QModelIndex&)> pick, QObject* parent)
        : QStyledItemDelegate(parent), m_images(std::move(images)), m_pick(std::move(pick))
    {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class goes first because it fills the option from the model; what is set below
        // then wins over a decoration the model supplies.
        QStyledItemDelegate::initStyleOption(option, index);
        const int picture = index.column() == 0 ? m_pick(index) : -1;
        // With three images, picks 0 to 2 are drawn, while -1 or 3 leaves the option as the base
        // class filled it.
        if (picture < 0 || picture >= m_images.size())
            return;
        option->icon = m_images[picture];
        // The style gives room to an icon and draws it only when this feature is set; the icon
        // alone would not show.
        option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    QList<QIcon> m_images;
    std::function<int(const QModelIndex&)> m_pick;
};

TreeListView::TreeListView(QWidget* parent) : QTreeView(parent)
{}

void TreeListView::SetNodeImages(QList<QIcon> images, std::function<int(const QModelIndex&)> pick)
{
    // A view does not delete the delegate it is given, so the old one is fetched before it is
    // replaced.
    QAbstractItemDelegate* old = itemDelegate();
    setItemDelegate(new ImageDelegate(std::move(images), std::move(pick), this));
    // Only a delegate parented to this view is disposed of; one that belongs to somebody else
    // stays alive. Without this, repeated calls would pile up delegates until the view dies.
    if (old && old->parent() == this)
        old->deleteLater();
}

// Cell editors are the viewport's direct children; a closed one is hidden
// until it is deleted.
QWidget* TreeListView::OpenEditor() const
{
    // The viewport can have other visible children, so they count as an editor only while the view
    // is editing.
    if (state() != EditingState)
        return nullptr;
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (editor->isVisible())
            return editor;
    return nullptr;
}

void TreeListView::CancelEdit()
{
    // No commitData here, so the typed text never reaches the model; the hint also has a model
    // that caches edits revert them.
    if (QWidget* editor = OpenEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TreeListView::CommitEdit()
{
    if (QWidget* editor = OpenEditor()) {
        // The commit must come first: closing makes the view let go of the editor, and with it the
        // link to the cell the value belongs to. NoHint keeps the view from opening another cell's
        // editor.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// A node's key: its ancestors' first-column texts and its own, each with how
// many earlier siblings bear the same text.
void TreeListView::ForEachRow(const std::function<void(const QModelIndex&, const QString& key)>& visit) const
{
    if (!model())
        return;
    // A std::function, so that the lambda can call itself through the captured reference.
    const std::function<void(const QModelIndex&, const QString&)> walk = [&](const QModelIndex& parent,
                                                                             const QString& parentKey) {
        // Counts start afresh under each parent. Children "Intro", "Intro", "Notes" of "/Book#0"
        // get the keys "/Book#0/Intro#0", "/Book#0/Intro#1" and "/Book#0/Notes#0".
        QHash<QString, int> seen;
        for (int row = 0; row < model()->rowCount(parent); ++row) {
            const QModelIndex index = model()->index(row, 0, parent);
            const QString text = index.data().toString();
            const QString key = parentKey + u'/' + text + u'#' + QString::number(seen[text]++);
            // A node is visited before its children, so RestoreLook opens parents first. Visitors
            // must not add or remove rows, since the walk goes on with this index.
            visit(index, key);
            walk(index, key);
        }
    };
    // The root itself is not visited. Each key starts with a slash, so an empty key can stand for
    // "no current cell" in a Look.
    walk(rootIndex(), QString());
}

// Must run before the model is reset, because a reset drops the selection, the current cell and
// the open nodes. One walk gathers all three by key.
TreeListView::Look TreeListView::KeepLook() const
{
    Look look;
    const QModelIndex current = currentIndex();
    ForEachRow([&](const QModelIndex& row, const QString& key) {
        // Recorded for open and closed nodes alike: this is how RestoreLook tells a node that was
        // closed from one that had no children to show.
        if (model()->hasChildren(row))
            look.parents.insert(key);
        if (isExpanded(row))
            look.expanded.insert(key);
        if (selectionModel()->isSelected(row))
            look.selected.insert(key);
        // The walk yields only column 0, while the current cell may be in another column, so the
        // row is matched here and the column kept beside it.
        if (current.isValid() && current.siblingAtColumn(0) == row) {
            look.current = key;
            look.currentColumn = current.column();
        }
    });
    look.verticalScroll = verticalScrollBar()->value();
    look.horizontalScroll = horizontalScrollBar()->value();
    return look;
}

void TreeListView::RestoreLook(const Look& look)
{
    // Gathered first and applied in one call, so the selection changes once and not once per row.
    QItemSelection selection;
    QModelIndex current;
    ForEachRow([&](const QModelIndex& row, const QString& key) {
        // A node with key "/A#0" in `parents` but not in `expanded` was closed and stays closed;
        // "/B#0" in neither set is opened.
        if (model()->hasChildren(row))
            setExpanded(row, look.expanded.contains(key) || !look.parents.contains(key));
        // KeepLook tests column 0 only, and the whole row is selected again, from the first column
        // to the last.
        if (look.selected.contains(key))
            selection.select(row, row.siblingAtColumn(model()->columnCount(row.parent()) - 1));
        if (!look.current.isEmpty() && key == look.current)
            current = row.siblingAtColumn(look.currentColumn);
    });
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell without touching the selection just made. When the kept node
    // is gone, `current` is invalid and nothing is moved.
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    // The scroll bars take their ranges from the layout, which waits otherwise.
    executeDelayedItemsLayout();
    // Set last, since making a cell current can scroll the view to it. A value beyond the new
    // range is cut to the nearest end.
    verticalScrollBar()->setValue(look.verticalScroll);
    horizontalScrollBar()->setValue(look.horizontalScroll);
}

bool TreeListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The question is put before the base class looks at triggers and item flags, so `m_editing`
    // may also be asked about a cell that then opens no editor. False means no editor was opened.
    if (m_editing && index.isValid() && !m_editing(index))
        return false;
    return QTreeView::edit(index, trigger, event);
}

QModelIndex TreeListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && model() && (action == MoveNext || action == MovePrevious)) {
        const int step = action == MoveNext ? 1 : -1;
        const int columns = model()->columnCount(current.parent());
        // With columns 0 to 2 and column 1 hidden, MoveNext from column 0 skips 1 and returns 2;
        // from 2 the loop finds nothing and the base class changes the row. Columns count in model
        // order, whatever order the header shows.
        for (int column = current.column() + step; column >= 0 && column < columns; column += step)
            if (!isColumnHidden(column))
                return current.siblingAtColumn(column);
    }
    return QTreeView::moveCursor(action, modifiers);
}

void TreeListView::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = event->position().toPoint();
    // Set anew by each press, so a right click or a press on empty space also clears what an
    // earlier press left behind.
    m_pressOnNode = event->button() == Qt::LeftButton && indexAt(m_pressAt).isValid();
    QTreeView::mousePressEvent(event);
}

void TreeListView::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes: from (10, 10) to (14, 17) it is 4 + 7 = 11, enough for
    // a start distance of 10.
    if (m_pressOnNode && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the signal, because a slot may run a whole drag before it returns, and
        // later moves of the same press must not start a second one.
        m_pressOnNode = false;
        emit StartDrag();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

// Moves and the drop only reach a widget that took the drag's entry; where
// exactly a drop may land is for the moves to say.
void TreeListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Until SetDropFormat has named a format, every drag is turned away.
    if (!m_dropFormat.isEmpty() && event->mimeData()->hasFormat(m_dropFormat))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TreeListView::dragMoveEvent(QDragMoveEvent* event)
{
    // Near an edge the view scrolls, so that every node can be reached.
    const int margin = autoScrollMargin();
    // With a margin of 16, a viewport of 200 by 300 has an inner area from (16, 16) to (183, 283);
    // a drag at y = 290 is outside it and starts the scrolling.
    if (hasAutoScroll()
        && !viewport()->rect().adjusted(margin, margin, -margin, -margin).contains(event->position().toPoint()))
        startAutoScroll();
    // The base class is left out, as it would judge the move by the model's drop flags. Slots must
    // be connected directly: the event lives only during this call, and their answer is read from
    // it afterwards.
    emit DragOver(event);
}

void TreeListView::dropEvent(QDropEvent* event)
{
    // Not passed to the base class, which would hand the data to the model; the slot does the
    // whole drop.
    emit DragDrop(event);
}

}  // namespace pw
