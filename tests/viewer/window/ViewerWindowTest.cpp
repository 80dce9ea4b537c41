// The viewer window with a real web view: pages, links and pictures, the
// table of contents, search, bookmarks and the author's switches.
#include "TestBook.h"
#include "text/Messages.h"
#include "viewer/AboutDialog.h"
#include "viewer/BookSchemeHandler.h"
#include "viewer/BookPage.h"
#include "viewer/BookmarkPanel.h"
#include "viewer/SearchPanel.h"
#include "viewer/TocPanel.h"
#include "viewer/ViewerBook.h"
#include "viewer/ViewerWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace pw;
using namespace pw::viewer;

namespace {

constexpr int WaitMilliseconds = 15000;

bool WaitFor(const std::function<bool()>& done)
{
    for (QElapsedTimer timer; !done(); QTest::qWait(20)) {
        if (!timer.isValid())
            timer.start();
        if (timer.elapsed() > WaitMilliseconds)
            return false;
    }
    return true;
}

QVariant RunJs(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    WaitFor([&] { return done; });
    return result;
}

// Takes the addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

// A window over a test book, shown, with its start page loaded.
struct Viewer {
    explicit Viewer(const test::BookOptions& options)
        : book(options), viewer(book.Path(), "pinebox"),
          settings(dir.filePath("viewer.ini"), QSettings::IniFormat), window(viewer, settings)
    {
        window.PlaceAndShow(false);
        Open([this] { window.GoHome(); }, "index.html");
    }
    // Runs `action` and waits until `entry` has loaded.
    bool Open(const std::function<void()>& action, const QString& entry)
    {
        bool loaded = false;
        auto connection = QObject::connect(window.Page(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
        action();
        const bool ok = WaitFor([&] { return loaded && window.CurrentEntry() == entry; });
        QObject::disconnect(connection);
        return ok;
    }

    QTemporaryDir dir;
    test::TestBook book;
    ViewerBook viewer;
    QSettings settings;
    ViewerWindow window;
};

}  // namespace

TEST(ViewerWindow, ShowsPagesWithStyleSheetPictureAndScriptAndFollowsRelativeLinks)
{
    Viewer v({});
    EXPECT_EQ(v.window.windowTitle(), "Garden Book");
    QWebEnginePage* page = v.window.Page();
    EXPECT_EQ(RunJs(page, "document.getElementById('scripted').textContent").toString(), "script ran");
    EXPECT_EQ(RunJs(page, "getComputedStyle(document.body).backgroundColor").toString(), "rgb(244, 241, 232)");
    EXPECT_TRUE(WaitFor([&] { return RunJs(page, "document.getElementById('leaf').naturalWidth").toInt() == 120; }));
    ASSERT_TRUE(v.Open([&] { RunJs(page, "document.getElementById('next').click()"); }, "chapter\\second.html"));
    EXPECT_EQ(page->title(), "Second Chapter");
    EXPECT_EQ(RunJs(page, "getComputedStyle(document.body).backgroundColor").toString(), "rgb(244, 241, 232)");
    ASSERT_TRUE(v.Open([&] { v.window.OpenEntry("missing\\page.html"); }, "missing\\page.html"));
    EXPECT_EQ(page->title(), "Not in this book");
    ASSERT_TRUE(v.Open([&] { RunJs(page, "location.href = 'https://example.org/'"); }, "missing\\page.html"))
        << "outside addresses are not loaded";
}

TEST(ViewerWindow, ClickedOutsideLinksGoToTheDesktopAndTheBookStays)
{
    Viewer v({});
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    RunJs(v.window.Page(), "document.getElementById('outside').click()");
    EXPECT_TRUE(WaitFor([&] { return !catcher.urls.isEmpty(); }));
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(catcher.urls.value(0), QUrl("https://www.example.org/garden"));
    QTest::qWait(200);
    EXPECT_EQ(v.window.CurrentEntry(), "index.html");
}

TEST(ViewerWindow, SourceAndAboutShowTheBooksTexts)
{
    Viewer v({.ViewSource = true});
    v.window.findChild<QAction*>("actViewSource")->trigger();
    auto* source = v.window.findChild<QPlainTextEdit*>("memSource");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->toPlainText().contains("<title>Garden Notes</title>"));
    TAboutInfo about;
    about.SetAuthor("A. Gardener");
    about.SetHomePage("garden.example");
    about.SetBookId("{book-id}");
    about.SetMisc("Grown in 2026.");
    const TDefaultLang messages(DefaultMessages());
    AboutDialog dialog(about, messages);
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    const QString all = texts.join('\n');
    for (const char* expected : {"Author", "A. Gardener", "href=\"http://garden.example\"", "eBook ID", "{book-id}"})
        EXPECT_TRUE(all.contains(expected)) << expected;
    EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("memMisc")->toPlainText(), "Grown in 2026.");
}

TEST(ViewerWindow, TheTableOfContentsOpensItsEntriesAndMarksTheCurrentOne)
{
    Viewer v({});
    ASSERT_NE(v.window.Toc(), nullptr);
    EXPECT_TRUE(v.window.findChild<QDockWidget*>("dockSide")->isVisible());
    QTreeView* tree = v.window.Toc()->View();
    ASSERT_EQ(tree->model()->rowCount(), 2);
    EXPECT_EQ(tree->currentIndex().data().toString(), "Garden Notes");
    const QModelIndex watering = tree->model()->index(1, 0);
    ASSERT_TRUE(v.Open([&] { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(watering).center()); },
                       "chapter\\second.html"));
    EXPECT_EQ(tree->currentIndex(), watering);
    tree->expandAll();
    const QModelIndex notes = tree->model()->index(0, 0, watering);
    tree->setCurrentIndex(notes);
    ASSERT_TRUE(v.Open([&] { QTest::keyClick(tree, Qt::Key_Return); }, "notes.html"));

    Viewer hidden({.EnableToc = false});
    EXPECT_EQ(hidden.window.Toc(), nullptr);
    EXPECT_FALSE(hidden.window.findChild<QDockWidget*>("dockSide")->isVisible());
}

TEST(ViewerWindow, SearchFindsMarkedPagesOnlyAndOpensHitsHighlighted)
{
    Viewer v({});
    SearchPanel* search = v.window.Search();
    int shown = -1;
    QObject::connect(search, &SearchPanel::ResultsShown, [&](int count) { shown = count; });
    const auto find = [&](const QString& query) {
        shown = -1;
        search->Search(query);
        return WaitFor([&] { return shown >= 0; }) ? shown : -1;
    };
    EXPECT_EQ(find("cucumbers"), 1);
    EXPECT_EQ(find("zucchini"), 0);
    EXPECT_EQ(find("早上浇水"), 1);
    // Results follow the typing, without Enter, and say how many pages hold the words.
    search->QueryEdit()->clear();
    shown = -1;
    QTest::keyClicks(search->QueryEdit(), "WATERING cucumb");
    EXPECT_TRUE(WaitFor([&] { return shown == 1; }));
    EXPECT_EQ(search->Status()->text(), "1 page(s) found.");
    EXPECT_EQ(find("早上浇水"), 1);
    ASSERT_TRUE(v.Open([&] { emit search->Results()->itemActivated(search->Results()->item(0)); },
                       "chapter\\second.html"));
    EXPECT_TRUE(WaitFor([&] { return v.window.findChild<QLineEdit*>("edtFind")->isVisible(); }));
    EXPECT_EQ(v.window.findChild<QLineEdit*>("edtFind")->text(), "早上浇水");
}

TEST(ViewerWindow, TheReaderCanReadAPageInAnotherEncoding)
{
    Viewer v({});
    QWebEnginePage* page = v.window.Page();
    EXPECT_EQ(RunJs(page, "document.characterSet").toString(), "UTF-8");
    QMenu* encodings = v.window.findChild<QMenu*>("mnuEncoding");
    ASSERT_NE(encodings, nullptr);
    QAction* big5 = nullptr;
    for (QAction* action : encodings->actions())
        if (action->data().toByteArray() == "Big5")
            big5 = action;
    ASSERT_NE(big5, nullptr);
    bool reloaded = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&] { reloaded = true; });
    big5->trigger();
    ASSERT_TRUE(WaitFor([&] { return reloaded; }));
    EXPECT_EQ(RunJs(page, "document.characterSet").toString(), "Big5");
}

TEST(ViewerWindow, BookmarksAreKeptForTheBook)
{
    Viewer v({});
    v.window.findChild<QAction*>("actAddBookmark")->trigger();
    QListWidget* list = v.window.Bookmarks()->List();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Garden Notes");
    EXPECT_EQ(ReaderStore(v.settings, v.viewer.Settings().AboutInfo.BookId(), "").Bookmarks().size(), 1);
    v.window.OpenEntry("notes.html");
    list->setCurrentRow(0);
    ASSERT_TRUE(v.Open([&] { emit list->itemActivated(list->item(0)); }, "index.html"));
    v.window.Bookmarks()->RemoveSelected();
    EXPECT_EQ(list->count(), 0);
}

TEST(ViewerWindow, TheAuthorsSwitchesDecideCopyPrintAndViewSource)
{
    const char* const switched[] = {"actCopy", "actPrint", "actPrintPdf", "actViewSource"};
    const QString selectAll = "document.execCommand('selectAll'); window.getSelection().toString()";
    {
        Viewer locked({});
        for (const char* name : switched)
            EXPECT_EQ(locked.window.findChild<QAction*>(name), nullptr) << name;
        EXPECT_EQ(RunJs(locked.window.Page(), selectAll).toString(), "");
    }
    Viewer open({.Print = true, .Copy = true, .ViewSource = true});
    for (const char* name : switched)
        EXPECT_NE(open.window.findChild<QAction*>(name), nullptr) << name;
    EXPECT_TRUE(RunJs(open.window.Page(), selectAll).toString().contains("Garden Notes"));
}

int main(int argc, char* argv[])
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    BookSchemeHandler::Register();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "ViewerWindowTest.moc"
