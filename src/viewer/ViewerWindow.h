// The book viewer's main window: the page, the side panel with table of
// contents, search and bookmarks, and the reader functions the author allowed.
#pragma once

#include "text/Messages.h"
#include "viewer/ReaderStore.h"

#include <QMainWindow>
#include <memory>

class QLineEdit;
class QPrinter;
class QSettings;
class QTabWidget;
class QDockWidget;
class QWebEngineProfile;
class QWebEngineView;

namespace pw::viewer {

class BookPage;
class BookSchemeHandler;
class BookmarkPanel;
class SearchPanel;
class TocPanel;
class ViewerBook;

class ViewerWindow final : public QMainWindow {
    Q_OBJECT
public:
    // The book and the settings are borrowed and must outlive the window.
    // Nothing is loaded until OpenEntry or GoHome.
    ViewerWindow(ViewerBook& book, QSettings& settings, QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // Sizes and places the window as the author set it up, or as the reader
    // left it when `rememberReaderGeometry` and the reader has closed this
    // book before; closing then saves the geometry again.
    void PlaceAndShow(bool rememberReaderGeometry);

    void OpenEntry(const QString& entryName);
    void GoHome();
    // The entry of the page shown (fragment left out); empty before any.
    QString CurrentEntry() const;

    QWebEngineView* View() const { return m_view; }
    BookPage* Page() const { return m_page; }
    TocPanel* Toc() const { return m_toc; }
    SearchPanel* Search() const { return m_search; }
    BookmarkPanel* Bookmarks() const { return m_bookmarks; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateSidePanel();
    QWidget* CreateFindBar();
    void UpdateTitle();
    void PageChanged(const QUrl& url);
    void PageLoaded(bool ok);
    void ShowSidePanel(QWidget* tab);
    void ShowFindBar();
    void FindInPage(bool backward);
    void Zoom(double factor);
    void PrintPage();
    void PrintToPdf();
    void ViewSource();
    void SetEncoding(const QByteArray& charset);
    void ShowAbout();
    void AddBookmark();
    void ShowContextMenu(const QPoint& at);

    ViewerBook& m_book;
    ReaderStore m_store;
    TDefaultLang m_messages;
    QWebEngineProfile* m_profile;
    BookSchemeHandler* m_handler;
    BookPage* m_page;
    QWebEngineView* m_view;
    QDockWidget* m_dock = nullptr;
    QTabWidget* m_tabs = nullptr;
    TocPanel* m_toc = nullptr;
    SearchPanel* m_search = nullptr;
    BookmarkPanel* m_bookmarks = nullptr;
    QWidget* m_findBar = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QMenu* m_encodingMenu = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QString m_pendingHighlight;
    bool m_rememberGeometry = false;
};

}  // namespace pw::viewer
