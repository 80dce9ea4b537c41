// Main window: layout, actions and their handlers.
#include "viewer/ViewerWindow.h"

#include "Error.h"
#include "viewer/AboutDialog.h"
#include "viewer/BookPage.h"
#include "viewer/BookSchemeHandler.h"
#include "viewer/BookUrl.h"
#include "viewer/BookmarkPanel.h"
#include "viewer/PageDecoding.h"
#include "viewer/SearchPanel.h"
#include "viewer/SourceDialog.h"
#include "viewer/TocPanel.h"
#include "viewer/ViewerBook.h"
#include "viewer/WindowPlacement.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QGuiApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace pw::viewer {

namespace {

// Zooming in multiplies the factor by this and zooming out divides by it, so one step each way
// ends where it began, apart from steps cut off at the limits in Zoom.
constexpr double ZoomStep = 1.1;
// Bounds the messages about links handed out and files saved. The address of a hovered link is
// shown without a time limit, because the page clears it when the pointer leaves.
constexpr int StatusNoticeMilliseconds = 5000;

// Charsets offered for reading a page in another encoding: web names.
const QList<QPair<QString, QByteArray>>& Encodings()
{
    // Built at the first call and handed out by reference from then on. The encoding menu stores
    // the second value as action data and compares it byte by byte with the handler's charset, so
    // the spelling and letter case matter.
    static const QList<QPair<QString, QByteArray>> encodings = {
        {QStringLiteral("Unicode (UTF-8)"), "UTF-8"},
        {QStringLiteral("Western (Windows-1252)"), "windows-1252"},
        {QStringLiteral("Western (ISO-8859-1)"), "ISO-8859-1"},
        {QStringLiteral("Central European (Windows-1250)"), "windows-1250"},
        {QStringLiteral("Cyrillic (Windows-1251)"), "windows-1251"},
        {QStringLiteral("Cyrillic (KOI8-R)"), "KOI8-R"},
        {QStringLiteral("Greek (Windows-1253)"), "windows-1253"},
        {QStringLiteral("Chinese Simplified (GBK)"), "GBK"},
        {QStringLiteral("Chinese Simplified (GB18030)"), "GB18030"},
        {QStringLiteral("Chinese Traditional (Big5)"), "Big5"},
        {QStringLiteral("Japanese (Shift_JIS)"), "Shift_JIS"},
        {QStringLiteral("Japanese (EUC-JP)"), "EUC-JP"},
        {QStringLiteral("Korean (EUC-KR)"), "EUC-KR"},
    };
    return encodings;
}

// `icon` names one of the viewer's own icons, so the tool bar looks the same
// in every desktop theme.
QAction* NewAction(QObject* parent, const char* name, const QString& text, const QKeySequence& keys = {},
                   const QString& icon = {})
{
    // The caller still has to add the action to a menu, tool bar or window, since its shortcut
    // works only through a widget that holds it. The object name must stay as given, because
    // ShowContextMenu looks some actions up by it.
    auto* action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty())
        action->setShortcut(keys);
    if (!icon.isEmpty())
        action->setIcon(QIcon(QStringLiteral(":/viewer/icons/%1.svg").arg(icon)));
    return action;
}

// The text of the heading an anchor falls under: the anchor itself, a heading
// inside it, or the last heading before it.
const char NearestHeadingScript[] = R"JS(
(function (id) {
  const target = document.getElementById(id) || document.getElementsByName(id)[0];
  if (!target) return "";
  const headings = "h1, h2, h3, h4, h5, h6";
  if (target.matches(headings)) return target.textContent;
  const inside = target.querySelector(headings);
  if (inside) return inside.textContent;
  let before = "";
  for (const heading of document.querySelectorAll(headings))
    if (heading.compareDocumentPosition(target) & Node.DOCUMENT_POSITION_FOLLOWING) before = heading.textContent;
  return before;
})(%1)
)JS";

// `text` as a JavaScript string literal.
QString JsString(const QString& text)
{
    // A JSON document holds an array or object at its top, so the text is wrapped in an array and
    // the brackets are cut off again. For a"b the compact form is ["a\"b"], which leaves "a\"b".
    // Quotes and line breaks are escaped, so the text cannot end the literal early.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

}  // namespace

// The page is built from the profile and the messages, so both must be declared before it in the
// class. The book is held by reference and must outlive the window. No page is loaded here: the
// first one comes with Resume, GoHome or OpenEntry.
ViewerWindow::ViewerWindow(ViewerBook& book, QSettings& settings, QWidget* parent)
    : QMainWindow(parent), m_book(book), m_store(settings, book.Settings().AboutInfo.BookId(), book.Path()),
      m_messages(DefaultMessages()), m_profile(new QWebEngineProfile(this)),
      m_handler(new BookSchemeHandler(book, this)),
      m_page(new BookPage(m_profile, book.Settings().MenuOption.Copy(), m_messages, this)),
      m_view(new QWebEngineView(this))
{
    setObjectName(QStringLiteral("frmViewer"));
    m_profile->installUrlSchemeHandler(BookScheme, m_handler);
    // The profile owns the interceptor, so it lasts as long as the requests it sees. It applies to
    // the whole profile and not to one page.
    m_profile->setUrlRequestInterceptor(new OfflineInterceptor(m_profile));
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    QWebEngineSettings* web = m_profile->settings();
    web->setDefaultTextEncoding(QStringLiteral("utf-8"));
    web->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    web->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    web->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    // The engine does not pass on addresses whose scheme it does not know. Handing an address to
    // the desktop is left to OpenOutside, which checks it first.
    web->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    web->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &ViewerWindow::SaveDownload);

    m_view->setObjectName(QStringLiteral("webView"));
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &ViewerWindow::ShowContextMenu);
    connect(m_page, &QWebEnginePage::titleChanged, this, &ViewerWindow::UpdateTitle);
    connect(m_page, &QWebEnginePage::loadFinished, this, &ViewerWindow::PageLoaded);
    // The notice bar is created further down. That is early enough, because this runs when a load
    // starts and the constructor starts none.
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_noticeBar->hide(); });
    connect(m_page, &QWebEnginePage::linkHovered, this, [this](const QString& url) { statusBar()->showMessage(url); });
    connect(m_page, &BookPage::OutsideLinkClicked, this, &ViewerWindow::OpenOutside);
    // Two notices follow each other here. The first offers to stop the page; when its process has
    // ended, PageEnded hides that notice and runs the inner function, which shows the second one
    // with a reload button.
    connect(m_page, &BookPage::Unresponsive, this, [this] {
        ShowNotice(Text("VW_NOT_RESPONDING"), Text("VW_STOP_PAGE"), [this] {
            StopPageThen([this] {
                ShowNotice(Text("VW_PAGE_STOPPED"), Text("VW_RELOAD"),
                           [this] { m_page->triggerAction(QWebEnginePage::Reload); });
            });
        });
    });
    connect(m_page, &BookPage::Responsive, this, [this] { m_noticeBar->hide(); });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &ViewerWindow::PageEnded);
    // Printing goes on after PrintPage has returned, so the printer is kept in the member and
    // freed here.
    connect(m_view, &QWebEngineView::printFinished, this, [this] { m_printer.reset(); });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateNoticeBar());
    layout->addWidget(m_view, 1);
    layout->addWidget(CreateFindBar());
    setCentralWidget(central);
    // The side panel must exist before the actions: CreatePanelActions takes the dock's toggle
    // action and tests m_toc to decide whether to offer the contents.
    CreateSidePanel();
    CreateActions();
    UpdateTitle();
}

// Page and profile are both children of the window and would otherwise be deleted by the base
// class after this body, where nothing holds the profile back for the page. Deleting the page here
// also takes it off the list of children, so it is not deleted twice.
ViewerWindow::~ViewerWindow()
{
    // A page must go before its profile.
    delete m_page;
}

// The contents tab exists only when the settings enable it, so m_toc has to be tested before use.
// The search and bookmark tabs are created for every book.
void ViewerWindow::CreateSidePanel()
{
    const TeBookSet2& settings = m_book.Settings();
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabSide"));
    if (settings.SourceInfo.EnableToc()) {
        m_toc = new TocPanel(m_book.Toc(), m_tabs);
        m_tabs->addTab(m_toc, Text("MSG_PAGE_TOC"));
        connect(m_toc, &TocPanel::OpenEntry, this, &ViewerWindow::OpenEntry);
    }
    m_search = new SearchPanel(m_book.Path(), m_book.BookKey(), m_messages, m_tabs);
    m_tabs->addTab(m_search, Text("MSG_PAGE_SEARCH"));
    // The query is put aside before the page is opened, because loading finishes later. PageLoaded
    // then moves it into the find bar and marks the matches.
    connect(m_search, &SearchPanel::OpenResult, this, [this](const QString& entry, const QString& query) {
        m_pendingHighlight = query;
        OpenEntry(entry);
    });
    m_bookmarks = new BookmarkPanel(m_store, m_messages, m_tabs);
    m_tabs->addTab(m_bookmarks, Text("MSG_PAGE_MARK"));
    connect(m_bookmarks, &BookmarkPanel::OpenEntry, this, &ViewerWindow::OpenEntry);

    m_dock = new QDockWidget(this);
    m_dock->setObjectName(QStringLiteral("dockSide"));
    m_dock->setWidget(m_tabs);
    m_dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    // An empty widget in place of the title bar takes away the bar and its close button. The panel
    // is shown and hidden through its toggle action instead.
    m_dock->setTitleBarWidget(new QWidget(m_dock));
    addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    resizeDocks({m_dock}, {230}, Qt::Horizontal);
    // Without a contents tab the panel starts hidden, even though it holds search and bookmarks.
    // ShowSidePanel brings it up when one of them is asked for.
    m_dock->setVisible(m_toc && settings.SourceInfo.ShowToc());
}

QWidget* ViewerWindow::CreateFindBar()
{
    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("findBar"));
    m_findEdit = new QLineEdit(m_findBar);
    m_findEdit->setObjectName(QStringLiteral("edtFind"));
    m_findEdit->setPlaceholderText(Text("VW_FIND_IN_PAGE"));
    m_findEdit->setClearButtonEnabled(true);
    m_findCount = new QLabel(m_findBar);
    m_findCount->setObjectName(QStringLiteral("lblFindCount"));
    auto* previous = new QToolButton(m_findBar);
    previous->setArrowType(Qt::UpArrow);
    previous->setToolTip(Text("VW_FIND_PREVIOUS"));
    auto* next = new QToolButton(m_findBar);
    next->setArrowType(Qt::DownArrow);
    next->setToolTip(Text("VW_FIND_NEXT"));
    auto* close = new QToolButton(m_findBar);
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(Text("VW_FIND_CLOSE"));
    auto* layout = new QHBoxLayout(m_findBar);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(m_findEdit, 1);
    layout->addWidget(m_findCount);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(close);
    connect(m_findEdit, &QLineEdit::textChanged, this, [this] { FindInPage(false); });
    // The result arrives some time after FindInPage has returned, so the field may have been
    // emptied meanwhile; then the count is cleared. Otherwise the active match goes into the
    // message first and the total second: for the second of five matches, 2 and then 5.
    connect(m_page, &QWebEnginePage::findTextFinished, this, [this](const QWebEngineFindTextResult& result) {
        if (m_findEdit->text().isEmpty())
            m_findCount->clear();
        else if (result.numberOfMatches() == 0)
            m_findCount->setText(Text("VW_FIND_NONE"));
        else
            m_findCount->setText(Text("VW_FIND_COUNT").arg(result.activeMatch()).arg(result.numberOfMatches()));
    });
    // Return goes to the next match and Shift+Return to the previous one. The signal carries no
    // modifiers, so the keyboard state is asked for here.
    connect(m_findEdit, &QLineEdit::returnPressed, this,
            [this] { FindInPage(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(previous, &QToolButton::clicked, this, [this] { FindInPage(true); });
    connect(next, &QToolButton::clicked, this, [this] { FindInPage(false); });
    auto* escape = new QAction(m_findBar);
    escape->setShortcut(Qt::Key_Escape);
    // Escape closes the bar only while the focus is inside it. Elsewhere the key is left to the
    // page and the other widgets.
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_findBar->addAction(escape);
    // Searching for an empty string removes the marks from the page. The text stays in the field,
    // so ShowFindBar can offer it again, and PageLoaded starts no search while the bar is hidden.
    const auto hide = [this] {
        m_page->findText(QString());
        m_findCount->clear();
        m_findBar->hide();
        m_view->setFocus();
    };
    connect(escape, &QAction::triggered, this, hide);
    connect(close, &QToolButton::clicked, this, hide);
    m_findBar->hide();
    return m_findBar;
}

QWidget* ViewerWindow::CreateNoticeBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("noticeBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::ToolTipBase);
    m_noticeBar = bar;
    m_noticeText = new QLabel(bar);
    m_noticeText->setForegroundRole(QPalette::ToolTipText);
    m_noticeButton = new QPushButton(bar);
    m_noticeButton->setObjectName(QStringLiteral("btnNotice"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_noticeText, 1);
    layout->addWidget(m_noticeButton);
    connect(m_noticeButton, &QPushButton::clicked, this, [this] {
        // The bar is hidden before the action runs, because the action may show a notice of its
        // own, which would otherwise be hidden straight away.
        m_noticeBar->hide();
        // The action is moved out of the member before it is called. It may store a new action
        // through ShowNotice, which would otherwise replace the function while it is running.
        if (const std::function<void()> action = std::exchange(m_noticeAction, {}))
            action();
    });
    bar->hide();
    return bar;
}

// There is one notice at a time: a new one replaces the text, the button and the action of the one
// before, and an action that was not used is dropped.
void ViewerWindow::ShowNotice(const QString& text, const QString& button, std::function<void()> action)
{
    m_noticeText->setText(text);
    m_noticeButton->setText(button);
    m_noticeAction = std::move(action);
    m_noticeBar->show();
}

QString ViewerWindow::Text(const char* key) const
{
    return m_messages.GetMsg(QString::fromLatin1(key));
}

// Back and Forward of the page, through Navigate so that they also leave a
// page that does not respond.
QAction* ViewerWindow::HistoryAction(QWebEnginePage::WebAction which, const char* name, const QString& text,
                                     const QKeySequence& keys, const QString& icon)
{
    QAction* own = m_page->action(which);
    QAction* action = NewAction(this, name, text, keys, icon);
    // The page's own action knows whether there is history to go to. Its enabled state is copied
    // once now and again at each change, while the trigger goes through Navigate.
    action->setEnabled(own->isEnabled());
    connect(own, &QAction::changed, action, [action, own] { action->setEnabled(own->isEnabled()); });
    connect(action, &QAction::triggered, this,
            [this, which] { Navigate([this, which] { m_page->triggerAction(which); }); });
    return action;
}

void ViewerWindow::CreateColourMenu(QMenu* view)
{
    QMenu* menu = view->addMenu(Text("VW_PAGE_COLOURS"));
    menu->setObjectName(QStringLiteral("mnuColours"));
    auto* group = new QActionGroup(menu);
    const QList<QPair<QString, PageColours>> choices = {{Text("VW_COLOURS_ORIGINAL"), PageColours::Original},
                                                        {Text("VW_COLOURS_DARK"), PageColours::Dark},
                                                        {Text("VW_COLOURS_SEPIA"), PageColours::Sepia}};
    for (const auto& [text, colours] : choices) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QStringLiteral("actColours") + QString::number(int(colours)));
        action->setCheckable(true);
        action->setChecked(colours == m_store.Colours());
        action->setActionGroup(group);
        // A structured binding cannot be captured directly in C++17, so the value is copied into a
        // capture of the same name. The triggered signal does not come from setChecked, so ticking
        // the stored choice above writes nothing back.
        connect(action, &QAction::triggered, this, [this, colours = colours] {
            m_store.SetColours(colours);
            m_page->SetColours(colours);
        });
    }
    // The stored colours are given to the page while the window is being built, so they are set
    // before the first page is opened.
    m_page->SetColours(m_store.Colours());
}

// Every action with a shortcut is also the window's, so that its shortcut
// works while the menus are hidden in full screen.
void ViewerWindow::CreateActions()
{
    QMenu* book = menuBar()->addMenu(Text("VW_MENU_BOOK"));
    QMenu* edit = menuBar()->addMenu(Text("VW_MENU_EDIT"));
    QMenu* view = menuBar()->addMenu(Text("VW_MENU_VIEW"));
    QMenu* go = menuBar()->addMenu(Text("VW_MENU_GO"));
    QMenu* marks = menuBar()->addMenu(Text("MSG_PAGE_MARK"));
    QMenu* help = menuBar()->addMenu(Text("VW_MENU_HELP"));
    QToolBar* tools = addToolBar(Text("VW_NAVIGATION"));
    tools->setObjectName(QStringLiteral("tbNavigation"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The order of these calls is the order of the tool bar and of the View menu.
    // CreatePanelActions must also come before CreateBookmarkMenu, which puts the same bookmark
    // action into a second menu.
    CreateGoMenu(go, tools);
    tools->addSeparator();
    QAction* showMarks = CreatePanelActions(view, tools);
    view->addSeparator();
    CreateZoomActions(view);
    CreateColourMenu(view);
    view->addSeparator();
    CreateSourceActions(view);
    CreateEditMenu(edit);
    CreateBookmarkMenu(marks, tools, showMarks);
    CreateBookMenu(book, tools);

    QAction* about = NewAction(this, "actAbout", Text("MSG_BOOK_ABOUT"));
    connect(about, &QAction::triggered, this, &ViewerWindow::ShowAbout);
    help->addAction(about);
}

void ViewerWindow::CreateGoMenu(QMenu* go, QToolBar* tools)
{
    // ShowContextMenu finds these two actions by their object names and adds them without a test,
    // so a name changed here must be changed there too.
    QAction* back = HistoryAction(QWebEnginePage::Back, "actBack", Text("VW_BACK"), QKeySequence::Back,
                                  QStringLiteral("back"));
    QAction* forward = HistoryAction(QWebEnginePage::Forward, "actForward", Text("VW_FORWARD"), QKeySequence::Forward,
                                     QStringLiteral("forward"));
    QAction* home = NewAction(this, "actHome", Text("VW_HOME"), QKeySequence(Qt::ALT | Qt::Key_Home), "home");
    connect(home, &QAction::triggered, this, &ViewerWindow::GoHome);
    QAction* reload = m_page->action(QWebEnginePage::Reload);
    reload->setText(Text("VW_RELOAD"));
    reload->setShortcut(QKeySequence::Refresh);
    go->addActions({back, forward, home, reload});
    tools->addActions({back, forward, home});
    addActions({back, forward, home, reload});
}

// The side panel and its tabs; answers the action that shows the bookmarks.
QAction* ViewerWindow::CreatePanelActions(QMenu* view, QToolBar* tools)
{
    // This action belongs to the dock, so its tick follows the panel however it is shown or
    // hidden, including by ShowSidePanel.
    QAction* side = m_dock->toggleViewAction();
    side->setObjectName(QStringLiteral("actSidePanel"));
    side->setText(Text("VW_SIDE_PANEL"));
    side->setShortcut(Qt::Key_F9);
    side->setIcon(QIcon(QStringLiteral(":/viewer/icons/side-panel.svg")));
    view->addAction(side);
    tools->addAction(side);
    if (m_toc) {
        QAction* toc = NewAction(this, "actToc", Text("MSG_PAGE_TOC"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
        connect(toc, &QAction::triggered, this, [this] { ShowSidePanel(m_toc); });
        view->addAction(toc);
    }
    QAction* search = NewAction(this, "actSearch", Text("MSG_PAGE_SEARCH"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), "search");
    connect(search, &QAction::triggered, this, [this] { ShowSidePanel(m_search); });
    view->addAction(search);
    tools->addAction(search);
    QAction* showMarks = NewAction(this, "actBookmarks", Text("MSG_PAGE_MARK"),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    connect(showMarks, &QAction::triggered, this, [this] { ShowSidePanel(m_bookmarks); });
    view->addAction(showMarks);
    addActions({side, search, showMarks});
    return showMarks;
}

void ViewerWindow::CreateZoomActions(QMenu* view)
{
    QAction* zoomIn = NewAction(this, "actZoomIn", Text("VW_ZOOM_IN"), QKeySequence::ZoomIn);
    // This replaces the single shortcut set by NewAction. Ctrl+= is added because on many
    // keyboards the plus sign shares that key and would need Shift.
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* zoomOut = NewAction(this, "actZoomOut", Text("VW_ZOOM_OUT"), QKeySequence::ZoomOut);
    QAction* zoomReset = NewAction(this, "actZoomReset", Text("VW_ACTUAL_SIZE"), QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(zoomIn, &QAction::triggered, this, [this] { Zoom(ZoomStep); });
    connect(zoomOut, &QAction::triggered, this, [this] { Zoom(1 / ZoomStep); });
    connect(zoomReset, &QAction::triggered, this, [this] { Zoom(0); });
    view->addActions({zoomIn, zoomOut, zoomReset});
    QAction* fullScreen = NewAction(this, "actFullScreen", Text("VW_FULL_SCREEN"), QKeySequence::FullScreen);
    fullScreen->setCheckable(true);
    // The signal toggled is used so that the window follows the tick: on goes to full screen, off
    // back to a normal window.
    connect(fullScreen, &QAction::toggled, this, [this](bool on) { on ? showFullScreen() : showNormal(); });
    view->addAction(fullScreen);
    addActions({zoomIn, zoomOut, zoomReset, fullScreen});
}

// The encoding a page is read in, and its source when the author allows it.
void ViewerWindow::CreateSourceActions(QMenu* view)
{
    m_encodingMenu = view->addMenu(Text("RM_CODE"));
    m_encodingMenu->setObjectName(QStringLiteral("mnuEncoding"));
    auto* encodings = new QActionGroup(m_encodingMenu);
    // This choice carries no data, so SetEncoding gets an empty charset from it, which stands for
    // no encoding chosen by the reader.
    QAction* automatic = m_encodingMenu->addAction(Text("VW_ENCODING_AUTO"));
    automatic->setCheckable(true);
    automatic->setActionGroup(encodings);
    m_encodingMenu->addSeparator();
    for (const auto& [name, charset] : Encodings()) {
        QAction* action = m_encodingMenu->addAction(name);
        action->setData(charset);
        action->setCheckable(true);
        action->setActionGroup(encodings);
    }
    connect(encodings, &QActionGroup::triggered, this,
            [this](QAction* action) { SetEncoding(action->data().toByteArray()); });
    // The encoding is kept for each entry, so the tick is worked out anew whenever the menu opens.
    // Automatic is ticked first; if the entry was set to KOI8-R, say, ticking that action unticks
    // Automatic, because the group is exclusive. None of this emits triggered, so the page is not
    // reloaded.
    connect(m_encodingMenu, &QMenu::aboutToShow, this, [this, encodings, automatic] {
        const QByteArray current = m_handler->Charset(CurrentEntry());
        automatic->setChecked(true);
        for (QAction* action : encodings->actions())
            if (!current.isEmpty() && action->data().toByteArray() == current)
                action->setChecked(true);
    });

    if (m_book.Settings().MenuOption.ViewSource()) {
        QAction* source = NewAction(this, "actViewSource", Text("RM_VIEW_SRC"), QKeySequence(Qt::CTRL | Qt::Key_U));
        connect(source, &QAction::triggered, this, &ViewerWindow::ViewSource);
        view->addAction(source);
    }
}

void ViewerWindow::CreateEditMenu(QMenu* edit)
{
    // Without this permission the Edit menu has no copy or select-all entry, and their shortcuts
    // are not set. The page was told of the same setting when it was constructed.
    if (m_book.Settings().MenuOption.Copy()) {
        QAction* copy = m_page->action(QWebEnginePage::Copy);
        copy->setObjectName(QStringLiteral("actCopy"));
        copy->setText(Text("RM_COPY"));
        copy->setShortcut(QKeySequence::Copy);
        QAction* selectAll = m_page->action(QWebEnginePage::SelectAll);
        selectAll->setText(Text("VW_SELECT_ALL"));
        selectAll->setShortcut(QKeySequence::SelectAll);
        edit->addActions({copy, selectAll});
        edit->addSeparator();
    }
    QAction* find = NewAction(this, "actFind", Text("VW_FIND_IN_PAGE") + u'\u2026', QKeySequence::Find);
    connect(find, &QAction::triggered, this, &ViewerWindow::ShowFindBar);
    edit->addAction(find);
    addAction(find);
}

void ViewerWindow::CreateBookmarkMenu(QMenu* marks, QToolBar* tools, QAction* showMarks)
{
    QAction* addMark = NewAction(this, "actAddBookmark", Text("VW_ADD_BOOKMARK"), QKeySequence(Qt::CTRL | Qt::Key_D),
                                 "bookmark");
    connect(addMark, &QAction::triggered, this, &ViewerWindow::AddBookmark);
    marks->addAction(addMark);
    marks->addAction(showMarks);
    tools->addAction(addMark);
    addAction(addMark);
}

void ViewerWindow::CreateBookMenu(QMenu* book, QToolBar* tools)
{
    // When the book does not allow printing, the actions are not created at all. ShowContextMenu
    // relies on this: it finds no actPrint and leaves the entry out.
    if (m_book.Settings().MenuOption.Print()) {
        QAction* print = NewAction(this, "actPrint", Text("RM_PRINT") + u'\u2026', QKeySequence::Print, "print");
        connect(print, &QAction::triggered, this, &ViewerWindow::PrintPage);
        QAction* pdf = NewAction(this, "actPrintPdf", Text("VW_PRINT_PDF") + u'\u2026');
        connect(pdf, &QAction::triggered, this, &ViewerWindow::PrintToPdf);
        book->addActions({print, pdf});
        book->addSeparator();
        tools->addSeparator();
        tools->addAction(print);
    }
    QAction* quit = NewAction(this, "actQuit", Text("VW_QUIT"), QKeySequence::Quit);
    // Quitting closes the window like its frame button does, so closeEvent still stores the
    // reading place.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    book->addAction(quit);
    addAction(quit);
}

// The flag is kept for closeEvent, so a window that did not take the reader's geometry does not
// overwrite it either. restoreGeometry fails on empty or unreadable data, and the placement from
// the book's settings is used then.
void ViewerWindow::PlaceAndShow(bool rememberReaderGeometry)
{
    m_rememberGeometry = rememberReaderGeometry;
    if (rememberReaderGeometry && restoreGeometry(m_store.WindowGeometry())) {
        show();
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const WindowPlacement placement = PlaceWindow(m_book.Settings().ViewerOption,
                                                  screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    // A book that asks for full screen gets a maximised window, which keeps the menus and the
    // frame. True full screen is left to the reader's own action.
    if (placement.FullScreen) {
        showMaximized();
        return;
    }
    resize(placement.Geometry.size());
    move(placement.Geometry.topLeft());
    show();
}

void ViewerWindow::closeEvent(QCloseEvent* event)
{
    // The place is stored only when the current page is a file of the book. On any other page,
    // such as the one for a missing file, the place stored earlier is left as it was.
    if (const QString entry = CurrentEntry(); m_book.HasFile(entry))
        m_store.SetPlace({entry, m_page->scrollPosition().y()});
    if (m_rememberGeometry)
        m_store.SetWindowGeometry(saveGeometry());
    event->accept();
}

// The address is worked out now and captured by value, because Navigate may run the function only
// after a hanging page has been stopped.
void ViewerWindow::OpenEntry(const QString& entryName)
{
    Navigate([this, url = UrlOfEntry(entryName)] { m_view->setUrl(url); });
}

void ViewerWindow::GoHome()
{
    OpenEntry(m_book.StartEntry());
}

void ViewerWindow::Resume()
{
    const ReadingPlace place = m_store.Place();
    // The start page is opened when no place is stored, or when the stored file is not in the
    // book, as may happen after the book was replaced.
    if (place.Entry.isEmpty() || !m_book.HasFile(place.Entry)) {
        GoHome();
        return;
    }
    // Set before the page is opened, since the scrolling can be done only once the page is there.
    // PageLoaded picks it up.
    m_pendingScrollY = place.ScrollY;
    OpenEntry(place.Entry);
}

QString ViewerWindow::CurrentEntry() const
{
    return EntryOfUrl(m_page->url());
}

void ViewerWindow::UpdateTitle()
{
    const TViewerOption& option = m_book.Settings().ViewerOption;
    // The book's own title wins unless it is empty or the settings switch it off; then the title
    // of the page is shown and changes with it.
    const QString title = option.NoTitle() || option.Title().isEmpty() ? m_page->title() : option.Title();
    // The page title is the address until the page names itself.
    setWindowTitle(title.startsWith(QLatin1String(BookScheme) + u':') ? QString() : title);
}

void ViewerWindow::PageLoaded(bool ok)
{
    // Marked once the page is there: a page that does not load keeps its mark.
    if (m_toc)
        m_toc->ShowCurrent(CurrentEntry());
    // A position of zero needs no scrolling, and -1 means none is pending. For a stored position
    // of 840 the script is window.scrollTo(0, 840), run in a script world separate from the page's
    // own scripts.
    if (ok && m_pendingScrollY > 0)
        m_page->runJavaScript(QStringLiteral("window.scrollTo(0, %1)").arg(m_pendingScrollY),
                              QWebEngineScript::ApplicationWorld);
    // Cleared after a failed load too, so the position meant for one page is not applied to the
    // next.
    m_pendingScrollY = -1;
    if (!ok)
        return;
    if (!m_pendingHighlight.isEmpty()) {
        // Setting the text would start a search through textChanged. With the signal held back,
        // the one search below does the work, and taking the query out of the member keeps it from
        // returning on later pages.
        const QSignalBlocker quiet(m_findEdit);
        m_findEdit->setText(std::exchange(m_pendingHighlight, {}));
        m_findBar->show();
    }
    // The count and marks are of the page now shown, not of the one before.
    if (!m_findBar->isHidden() && !m_findEdit->text().isEmpty())
        FindInPage(false);
}

void ViewerWindow::OpenOutside(const QUrl& url)
{
    // An address that does not pass as an outside one is not given to the desktop; the view shows
    // the page for blocked addresses instead.
    if (!IsOutsideAddress(url)) {
        m_view->setUrl(BlockedPageUrl(url));
        return;
    }
    QDesktopServices::openUrl(url);
    statusBar()->showMessage(Text("VW_HANDED_OUT").arg(url.toDisplayString()), StatusNoticeMilliseconds);
}

void ViewerWindow::SaveDownload(QWebEngineDownloadRequest* download)
{
    const QString path = QFileDialog::getSaveFileName(
        this, Text("VW_SAVE_FILE"), QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
    // An empty path means the reader cancelled the dialog. The download is then cancelled
    // explicitly, so it does not stay waiting for an answer.
    if (path.isEmpty()) {
        download->cancel();
        return;
    }
    // Directory and name must be set before accept, which fixes where the file goes. A choice of
    // /tmp/a.pdf is split into /tmp and a.pdf.
    download->setDownloadDirectory(QFileInfo(path).absolutePath());
    download->setDownloadFileName(QFileInfo(path).fileName());
    download->accept();
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, path] {
        statusBar()->showMessage(download->state() == QWebEngineDownloadRequest::DownloadCompleted
                                     ? Text("VW_SAVED").arg(path)
                                     : Text("VW_NOT_SAVED").arg(download->interruptReasonString()),
                                 StatusNoticeMilliseconds);
    });
}

// A page that responds is left at once. For one that does not, its process is ended first and the
// function runs later, from PageEnded, so callers must not count on the navigation having begun
// when this returns.
void ViewerWindow::Navigate(std::function<void()> go)
{
    if (m_page->IsUnresponsive())
        StopPageThen(std::move(go));
    else
        go();
}

void ViewerWindow::StopPageThen(std::function<void()> then)
{
    // Stored before the page is stopped, so PageEnded finds it whenever the end is reported. A
    // second call before then replaces the first function, and the latest request is carried out.
    m_afterStop = std::move(then);
    m_page->StopPage();
}

void ViewerWindow::PageEnded(QWebEnginePage::RenderProcessTerminationStatus status)
{
    // A waiting function shows that the viewer itself asked for the end, so the status is not
    // looked at and no crash is reported. Emptying the member lets a later crash be told from a
    // requested stop. The notice is hidden first because the function may show another.
    if (const std::function<void()> then = std::exchange(m_afterStop, {})) {
        m_noticeBar->hide();
        then();
        return;
    }
    if (status != QWebEnginePage::NormalTerminationStatus)
        ShowNotice(Text("VW_PAGE_CRASHED"), Text("VW_RELOAD"),
                   [this] { m_page->triggerAction(QWebEnginePage::Reload); });
}

void ViewerWindow::ShowSidePanel(QWidget* tab)
{
    // The panel is shown before the focus is set, since a hidden widget cannot take it. Search
    // puts the focus in its query field and the contents in their tree, ready for the keyboard.
    m_dock->show();
    m_tabs->setCurrentWidget(tab);
    if (tab == m_search)
        m_search->QueryEdit()->setFocus();
    else if (tab == m_toc)
        m_toc->View()->setFocus();
    else
        tab->setFocus();
}

void ViewerWindow::ShowFindBar()
{
    m_findBar->show();
    m_findEdit->setFocus();
    // With the old text selected, typing replaces it, while Return searches for it again.
    m_findEdit->selectAll();
}

void ViewerWindow::FindInPage(bool backward)
{
    m_page->findText(m_findEdit->text(), backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void ViewerWindow::Zoom(double factor)
{
    // A factor of 0 stands for actual size. Other factors are limited to 0.25 to 5.0: from 4.8,
    // one step in would give 5.28 and gives 5.0.
    m_view->setZoomFactor(factor == 0 ? 1.0 : std::clamp(m_view->zoomFactor() * factor, 0.25, 5.0));
}

void ViewerWindow::PrintPage()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Until the dialog is accepted the printer belongs to this method, so cancelling frees it.
    // After that it must stay alive until printFinished, because print returns before the work is
    // done.
    m_printer = std::move(printer);
    m_view->print(m_printer.get());
}

void ViewerWindow::PrintToPdf()
{
    const QString path = QFileDialog::getSaveFileName(this, Text("VW_PRINT_PDF"), m_page->title() + ".pdf",
                                                      Text("VW_PDF_FILES"));
    if (!path.isEmpty())
        m_page->printToPdf(path);
}

void ViewerWindow::ViewSource()
{
    const QString entry = CurrentEntry();
    // Pages that do not come from a packed file have no source to show, so nothing happens for
    // them.
    if (!m_book.HasFile(entry))
        return;
    try {
        // The source is decoded with the charset the reader chose for this entry, so it matches
        // the page. ReadFile throws for a damaged file, which ends in the warning below.
        const QString source = DecodePageAs(m_book.ReadFile(entry), m_handler->Charset(entry));
        auto* dialog = new SourceDialog(Text("RM_VIEW_SRC") + QStringLiteral(" \u2013 ") + entry, source,
                                        m_book.Settings().MenuOption.Copy(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    } catch (const Error& error) {
        QMessageBox::warning(this, windowTitle(), error.message());
    }
}

void ViewerWindow::SetEncoding(const QByteArray& charset)
{
    // The charset is stored before the reload, which asks the handler for the page again. The
    // cache must be bypassed, because the address is unchanged and a cached answer would still
    // declare the old encoding.
    m_handler->SetCharset(CurrentEntry(), charset);
    m_page->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

void ViewerWindow::ShowAbout()
{
    const TViewerOption& option = m_book.Settings().ViewerOption;
    AboutDialog dialog(option.Title().isEmpty() ? windowTitle() : option.Title(), m_book.Settings().AboutInfo,
                       QString::fromStdString(m_book.Signature().Line()), m_messages, this);
    dialog.exec();
}

void ViewerWindow::AddBookmark()
{
    const QUrl url = m_page->url();
    QString entry = EntryOfUrl(url);
    // An empty entry means the page shown is not an address inside the book, so there is nothing
    // to mark.
    if (entry.isEmpty())
        return;
    ShowSidePanel(m_bookmarks);
    if (!url.hasFragment()) {
        m_bookmarks->Add(m_page->title(), entry);
        return;
    }
    // A place inside the page is named by the heading it falls under.
    const QString fragment = url.fragment(QUrl::FullyDecoded);
    // The answer comes later, when the reader may have moved on, so title and entry are captured
    // by value now. For ch2.html at anchor s3 the bookmark leads to ch2.html#s3. The anchor goes
    // through JsString because it may contain quotes.
    m_page->runJavaScript(QString::fromLatin1(NearestHeadingScript).arg(JsString(fragment)),
                          QWebEngineScript::ApplicationWorld,
                          [this, title = m_page->title(), entry = entry + u'#' + fragment](const QVariant& heading) {
                              // Line breaks and runs of spaces in a heading become single spaces.
                              // When no heading was found the name is empty, and the page title is
                              // used.
                              const QString name = heading.toString().simplified();
                              m_bookmarks->Add(name.isEmpty() ? title : name, entry);
                          });
}

void ViewerWindow::ShowContextMenu(const QPoint& at)
{
    const TMenuOption& menu = m_book.Settings().MenuOption;
    // The menu is built anew each time and only borrows its actions, which belong to the window
    // and the page, so they outlive it.
    QMenu context(this);
    context.addAction(findChild<QAction*>(QStringLiteral("actBack")));
    context.addAction(findChild<QAction*>(QStringLiteral("actForward")));
    context.addAction(m_page->action(QWebEnginePage::Reload));
    context.addSeparator();
    if (menu.Copy())
        context.addAction(m_page->action(QWebEnginePage::Copy));
    if (QAction* print = findChild<QAction*>(QStringLiteral("actPrint")))
        context.addAction(print);
    // This action is created only when the book allows viewing the source. findChild gives null
    // otherwise, and the entry is left out.
    if (QAction* source = findChild<QAction*>(QStringLiteral("actViewSource")))
        context.addAction(source);
    // This is the same menu object as in the View menu, so its ticks are refreshed here too when
    // it opens.
    context.addMenu(m_encodingMenu);
    context.addSeparator();
    context.addAction(findChild<QAction*>(QStringLiteral("actAddBookmark")));
    // The position comes in the view's own coordinates, while exec expects those of the screen.
    context.exec(m_view->mapToGlobal(at));
}

}  // namespace pw::viewer
