// The book viewer's main window: the page, the side panel with table of
// contents, search and bookmarks, and the reader functions the author allowed.
#pragma once

#include "app/Messages.h"
#include "viewer/ReaderStore.h"

#include <QMainWindow>
#include <QWebEnginePage>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineDownloadRequest;
class QPrinter;
class QSettings;
class QTabWidget;
class QToolBar;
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

    // Opens the page; the keyboard stays where it is.
    void OpenEntry(const QString& entryName);
    void GoHome();
    // Opens the page the reader left, scrolled as it was, when the book
    // still holds it; else the start page.
    void Resume();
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
    // The message text of `key`.
    QString Text(const char* key) const;
    // The menus, the tool bar and their actions, one function per menu.
    void CreateActions();
    void CreateGoMenu(QMenu* go, QToolBar* tools);
    QAction* CreatePanelActions(QMenu* view, QToolBar* tools);
    void CreateZoomActions(QMenu* view);
    void CreateSourceActions(QMenu* view);
    void CreateEditMenu(QMenu* edit);
    void CreateBookmarkMenu(QMenu* marks, QToolBar* tools, QAction* showMarks);
    void CreateBookMenu(QMenu* book, QToolBar* tools);
    void CreateSidePanel();
    QWidget* CreateFindBar();
    QWidget* CreateNoticeBar();
    QAction* HistoryAction(QWebEnginePage::WebAction which, const char* name, const QString& text,
                           const QKeySequence& keys, const QString& icon);
    void CreateColourMenu(QMenu* view);
    void UpdateTitle();
    void PageLoaded(bool ok);
    void OpenOutside(const QUrl& url);
    void SaveDownload(QWebEngineDownloadRequest* download);
    void ShowNotice(const QString& text, const QString& button, std::function<void()> action);
    // Runs `go` at once, or once an unresponsive page has been stopped.
    void Navigate(std::function<void()> go);
    void StopPageThen(std::function<void()> then);
    void PageEnded(QWebEnginePage::RenderProcessTerminationStatus status);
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
    QLabel* m_findCount = nullptr;
    QWidget* m_noticeBar = nullptr;
    QLabel* m_noticeText = nullptr;
    QPushButton* m_noticeButton = nullptr;
    std::function<void()> m_noticeAction;
    std::function<void()> m_afterStop;
    double m_pendingScrollY = -1;  // where a resumed page is scrolled once loaded
    QMenu* m_encodingMenu = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QString m_pendingHighlight;
    bool m_rememberGeometry = false;
};

}  // namespace pw::viewer
