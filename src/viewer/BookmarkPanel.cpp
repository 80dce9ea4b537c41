// Bookmark list with add, rename and remove buttons.
#include "viewer/BookmarkPanel.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pw::viewer {

namespace {

// Shows the store's bookmarks and lets the reader open, rename and remove them. Each change goes
// to the store first, and Reload then rebuilds the list from it. Row numbers serve as store
// indices, so the list must keep the store's order and must not be sorted.
constexpr int EntryRole = Qt::UserRole + 1;

}  // namespace

BookmarkPanel::BookmarkPanel(ReaderStore& store, const TCustomLang& messages, QWidget* parent)
    : QWidget(parent), m_store(store), m_messages(messages), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("bookmarkPanel"));
    m_list->setObjectName(QStringLiteral("lstBookmarks"));
    auto* remove = new QPushButton(messages.GetMsg(QStringLiteral("VW_BOOKMARK_REMOVE")), this);
    remove->setObjectName(QStringLiteral("btnRemoveBookmark"));
    auto* rename = new QPushButton(messages.GetMsg(QStringLiteral("VW_BOOKMARK_RENAME")) + u'\u2026', this);
    rename->setObjectName(QStringLiteral("btnRenameBookmark"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(rename);
    buttons->addWidget(remove);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    connect(remove, &QPushButton::clicked, this, &BookmarkPanel::RemoveSelected);
    connect(rename, &QPushButton::clicked, this, &BookmarkPanel::RenameSelected);
    // One click opens, as in the contents and the search results.
    const auto open = [this](QListWidgetItem* item) { emit OpenEntry(item->data(EntryRole).toString()); };
    connect(m_list, &QListWidget::itemClicked, this, open);
    // Activation adds the keyboard: Enter opens the current item.
    connect(m_list, &QListWidget::itemActivated, this, open);
    Reload();
}

void BookmarkPanel::Reload()
{
    // Clearing deletes the items and loses the selection, so callers that need one set it again
    // after Reload.
    m_list->clear();
    for (const Bookmark& bookmark : m_store.Bookmarks()) {
        // Naming the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(bookmark.Name, m_list);
        item->setData(EntryRole, bookmark.Entry);
        item->setToolTip(bookmark.Entry);
    }
}

void BookmarkPanel::Add(const QString& name, const QString& entryName)
{
    // For a page that already has a bookmark the store adds nothing and keeps the old name; the
    // loop below then selects the existing one.
    m_store.AddBookmark({name.isEmpty() ? entryName : name, entryName});
    Reload();
    // Letter case is ignored here as in the store's duplicate check, or a refused duplicate might
    // not be found.
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->data(EntryRole).toString().compare(entryName, Qt::CaseInsensitive) == 0)
            m_list->setCurrentRow(row);
}

void BookmarkPanel::RenameSelected()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    bool ok = false;
    const QString name = QInputDialog::getText(this, m_messages.GetMsg(QStringLiteral("VW_BOOKMARK_RENAME_TITLE")),
                                               m_messages.GetMsg(QStringLiteral("VW_BOOKMARK_NAME")), QLineEdit::Normal,
                                               m_list->item(row)->text(), &ok);
    // A blank name is treated like Cancel, so the old name stays.
    if (!ok || name.trimmed().isEmpty())
        return;
    m_store.RenameBookmark(row, name.trimmed());
    Reload();
    // Renaming keeps the order, so the same row is still the same bookmark.
    m_list->setCurrentRow(row);
}

void BookmarkPanel::RemoveSelected()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    m_store.RemoveBookmark(row);
    Reload();
    // Selects the bookmark that moved up into the gap. Removing row 2 of 3 selects row 1, and an
    // emptied list gives -1, which means no selection.
    m_list->setCurrentRow(std::min(row, m_list->count() - 1));
}

}  // namespace pw::viewer
