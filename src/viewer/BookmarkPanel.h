// The reader's bookmarks in the side panel.
#pragma once

#include "app/Messages.h"
#include "viewer/ReaderStore.h"

#include <QWidget>

class QListWidget;

namespace pw::viewer {

class BookmarkPanel final : public QWidget {
    Q_OBJECT
public:
    // The store and the messages are borrowed and must outlive the panel.
    BookmarkPanel(ReaderStore& store, const TCustomLang& messages, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    // Adds a bookmark of the page, unless it has one, and selects it.
    void Add(const QString& name, const QString& entryName);
    // Asks for a new name of the selected bookmark.
    void RenameSelected();
    void RemoveSelected();

signals:
    void OpenEntry(const QString& entryName);

private:
    void Reload();

    ReaderStore& m_store;
    const TCustomLang& m_messages;
    QListWidget* m_list;
};

}  // namespace pw::viewer
