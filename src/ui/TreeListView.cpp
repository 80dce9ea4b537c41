// The tree list control.
#include "ui/TreeListView.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace pw {

// Puts the picked node picture into column 0 of each row.
class TreeListView::ImageDelegate final : public QStyledItemDelegate {
public:
    ImageDelegate(QList<QIcon> images, std::function<int(const QModelIndex&)> pick, QObject* parent)
        : QStyledItemDelegate(parent), m_images(std::move(images)), m_pick(std::move(pick))
    {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int picture = index.column() == 0 ? m_pick(index) : -1;
        if (picture < 0 || picture >= m_images.size())
            return;
        option->icon = m_images[picture];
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
    QAbstractItemDelegate* old = itemDelegate();
    setItemDelegate(new ImageDelegate(std::move(images), std::move(pick), this));
    if (old && old->parent() == this)
        old->deleteLater();
}

// Cell editors are the viewport's direct children; a closed one is hidden
// until it is deleted.
QWidget* TreeListView::OpenEditor() const
{
    if (state() != EditingState)
        return nullptr;
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (editor->isVisible())
            return editor;
    return nullptr;
}

void TreeListView::CancelEdit()
{
    if (QWidget* editor = OpenEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TreeListView::CommitEdit()
{
    if (QWidget* editor = OpenEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool TreeListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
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
        for (int column = current.column() + step; column >= 0 && column < columns; column += step)
            if (!isColumnHidden(column))
                return current.siblingAtColumn(column);
    }
    return QTreeView::moveCursor(action, modifiers);
}

void TreeListView::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = event->position().toPoint();
    m_pressOnNode = event->button() == Qt::LeftButton && indexAt(m_pressAt).isValid();
    QTreeView::mousePressEvent(event);
}

void TreeListView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressOnNode && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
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
    if (!m_dropFormat.isEmpty() && event->mimeData()->hasFormat(m_dropFormat))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TreeListView::dragMoveEvent(QDragMoveEvent* event)
{
    // Near an edge the view scrolls, so that every node can be reached.
    const int margin = autoScrollMargin();
    if (hasAutoScroll()
        && !viewport()->rect().adjusted(margin, margin, -margin, -margin).contains(event->position().toPoint()))
        startAutoScroll();
    emit DragOver(event);
}

void TreeListView::dropEvent(QDropEvent* event)
{
    emit DragDrop(event);
}

}  // namespace pw
