// The viewer window with a real web view: pages, links and pictures, the
// table of contents, search, bookmarks and the author's switches.
#include "TestBook.h"
#include "app/Messages.h"
#include "viewer/AboutDialog.h"
#include "viewer/BookPage.h"
#include "viewer/BookSchemeHandler.h"
#include "viewer/BookmarkPanel.h"
#include "viewer/SearchPanel.h"
#include "viewer/TocPanel.h"
#include "viewer/ViewerBook.h"
#include "viewer/ViewerWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTcpServer>
#include <QUdpSocket>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace pw;
using namespace pw::viewer;

namespace {

constexpr int WaitMilliseconds = 15000;

// Runs the event loop in steps of 20 ms until `done` holds, and returns false once the limit is
// passed. The waiting has to go through QTest::qWait, since page loads, script results and signals
// arrive through that loop.
bool WaitFor(const std::function<bool()>& done)
{
    // `done` is asked before any waiting, so a condition that already holds costs no time. The
    // timer starts after the first failed check, and a slow first check does not count against the
    // limit.
    for (QElapsedTimer timer; !done(); QTest::qWait(20)) {
        if (!timer.isValid())
            timer.start();
        if (timer.elapsed() > WaitMilliseconds)
            return false;
    }
    return true;
}

// Makes the asynchronous runJavaScript call behave like a plain function by waiting for its
// callback. A script that throws or gives no value yields an invalid QVariant, which reads as an
// empty string, 0 or an empty list.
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

// Takes the addresses the desktop would open, of every scheme a page might
// try, for as long as it lives.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        // The handlers hold for the whole process, so no real browser or mail program starts while
        // a catcher lives. Qt calls the receiver by slot name, which is why Open must be a slot of
        // a Q_OBJECT class.
        for (const char* scheme : Schemes)
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~UrlCatcher() override
    {
        // Without this the desktop services would keep handlers that point to a destroyed object.
        for (const char* scheme : Schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }

private:
    static constexpr const char* Schemes[] = {"http", "https", "mailto", "ftp", "smb", "file"};
};

// Runs `action` and waits until `window` has loaded `entry`.
bool OpenIn(ViewerWindow& window, const std::function<void()>& action, const QString& entry)
{
    bool loaded = false;
    // Connected before the action runs, so a load that finishes at once is not missed. The success
    // flag is ignored, because tests also wait for pages that are refused or absent.
    auto connection = QObject::connect(window.Page(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    action();
    // Both conditions are needed. The entry alone would already match when the same page is opened
    // again, and a finished load alone could belong to another page.
    const bool ok = WaitFor([&] { return loaded && window.CurrentEntry() == entry; });
    // The lambda refers to a local variable, so the connection must not outlive this call.
    QObject::disconnect(connection);
    return ok;
}

// A click of the reader's mouse on the element `id` of the page.
void RealClick(ViewerWindow& window, const QString& id)
{
    // The centre of the element's box, measured from the top left of the visible page, serves as
    // the widget position. Tests put their link at the top of the page in large type so that this
    // point is in view. An unknown id makes the script throw, and the size check then fails.
    const QVariantList box = RunJs(window.Page(),
                                   QString("(() => { const b = document.getElementById('%1').getBoundingClientRect();"
                                           " return [b.x + b.width / 2, b.y + b.height / 2]; })()")
                                       .arg(id))
                                 .toList();
    ASSERT_EQ(box.size(), 2) << id.toStdString();
    // The web view hands its input to an inner widget, its focus proxy. A click sent to the view
    // itself would not reach the page.
    QTest::mouseClick(window.View()->focusProxy(), Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
}

// A window over a test book, shown, with its start page loaded.
struct Viewer {
    explicit Viewer(const test::BookOptions& options)
        : book(options), viewer(book.Path(), "pinebox"), settings(dir.filePath("viewer.ini"), QSettings::IniFormat),
          window(viewer, settings)
    {
        // The window is shown before the page is opened, because the simulated mouse clicks of the
        // tests need a visible window.
        window.PlaceAndShow(false);
        Open([this] { window.GoHome(); }, "index.html");
    }
    bool Open(const std::function<void()>& action, const QString& entry) { return OpenIn(window, action, entry); }

    // The order of these members matters: the settings file lies in `dir`, `viewer` opens the file
    // of `book`, and `window` is built on `viewer` and `settings`. Destruction runs the other way,
    // so the window goes first. The fresh directory keeps one test's bookmarks and places out of
    // the next.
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
    // Polled, because a picture reports a natural width of 0 until it has been decoded.
    EXPECT_TRUE(WaitFor([&] { return RunJs(page, "document.getElementById('leaf').naturalWidth").toInt() == 120; }));
    ASSERT_TRUE(v.Open([&] { RunJs(page, "document.getElementById('next').click()"); }, "chapter\\second.html"));
    EXPECT_EQ(page->title(), "Second Chapter");
    EXPECT_EQ(RunJs(page, "getComputedStyle(document.body).backgroundColor").toString(), "rgb(244, 241, 232)");
    // The window reports the missing entry as its current one even though it shows a substitute
    // page, which the title check below confirms.
    ASSERT_TRUE(v.Open([&] { v.window.OpenEntry("missing\\page.html"); }, "missing\\page.html"));
    EXPECT_EQ(page->title(), "Not in this book");
    // A load does finish here, but the current entry must still be the old one.
    ASSERT_TRUE(v.Open([&] { RunJs(page, "location.href = 'https://example.org/'"); }, "missing\\page.html"))
        << "outside addresses are not loaded";
}

// Only the reader's own click on a web or e-mail link reaches the desktop:
// not a script's click, timer, new window or other scheme, not the About
// dialog's links to other schemes, and no peer connection sends a packet.
TEST(ViewerWindow, NothingLeavesTheBookButTheReadersClickOnAWebOrMailLink)
{
    Viewer v({});
    QWebEnginePage* page = v.window.Page();
    UrlCatcher catcher;
    // %1 is the address and %2 further statements. Those run before the link is put into the page,
    // so a case that clicks by script defers the click with setTimeout until the link is there.
    const QString link =
        "(() => { const a = document.createElement('a'); a.id = 'probe'; a.href = '%1';"
        " a.textContent = 'probe'; a.style = 'display:block;font-size:40px'; %2"
        " document.body.prepend(a); })()";
    struct Case {
        const char* what;
        QString script;
        bool readerClicks;
        QUrl reachesDesktop;  // empty: nothing
    } const cases[] = {
        {"reader clicks https", link.arg("https://www.example.org/garden", ""), true,
         QUrl("https://www.example.org/garden")},
        {"reader clicks mailto", link.arg("mailto:gardener@example.org", ""), true,
         QUrl("mailto:gardener@example.org")},
        {"reader clicks ftp", link.arg("ftp://example.org/seeds", ""), true, {}},
        {"reader clicks smb", link.arg("smb://server/share", ""), true, {}},
        {"reader clicks file", link.arg("file:///etc/passwd", ""), true, {}},
        {"script clicks a link",
         link.arg("https://www.example.org/?data=1", "setTimeout(() => a.click(), 0);"),
         false,
         {}},
        {"script clicks a new-window link",
         link.arg("https://www.example.org/?data=2", "a.target = '_blank'; setTimeout(() => a.click(), 0);"),
         false,
         {}},
        {"timer sets location", "setTimeout(() => location.href = 'http://www.example.org/?data=3', 0)", false, {}},
        {"window.open", "window.open('https://www.example.org/?data=4')", false, {}},
    };
    QStringList said;
    QObject::connect(v.window.statusBar(), &QStatusBar::messageChanged, [&](const QString& text) { said << text; });
    // Every case starts from a newly loaded start page with empty records, so a link or address
    // left by the case before cannot count.
    for (const Case& c : cases) {
        catcher.urls.clear();
        said.clear();
        ASSERT_TRUE(v.Open([&] { v.window.GoHome(); }, "index.html")) << c.what;
        RunJs(page, c.script);
        if (c.readerClicks)
            RealClick(v.window, "probe");
        // Where nothing may happen there is no event to wait for, so the test allows half a second
        // for a wrong one to show up. Otherwise it goes on as soon as an address arrives.
        if (c.reachesDesktop.isEmpty())
            QTest::qWait(500);
        else
            WaitFor([&] { return !catcher.urls.isEmpty(); });
        EXPECT_EQ(catcher.urls, c.reachesDesktop.isEmpty() ? QList<QUrl>() : QList<QUrl>{c.reachesDesktop}) << c.what;
        EXPECT_EQ(said.filter("Handed to the desktop").size(), c.reachesDesktop.isEmpty() ? 0 : 1)
            << c.what << ": the status line says what was handed over";
        // A refused click by the reader is answered with a page. For scripts the test asks just
        // that nothing is handed over.
        if (c.readerClicks && c.reachesDesktop.isEmpty()) {
            EXPECT_TRUE(WaitFor([&] { return page->title() == "Not opened"; })) << c.what << ": our own page";
        }
    }

    TAboutInfo about;
    about.SetHomePage("file:///etc/passwd");
    about.SetEMail("gardener@example.org");
    const TDefaultLang messages(DefaultMessages());
    AboutDialog dialog("Garden Book", about, "Not signed", messages);
    catcher.urls.clear();
    // The signal is sent from every label, whether or not it shows a link, so the dialog's own
    // handling has to refuse the address even if one gets into the text.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains("href=\"file:")) << "no link to a local file";
        emit label->linkActivated("file:///etc/passwd");
    }
    EXPECT_TRUE(catcher.urls.isEmpty());

    // Local servers that must hear nothing, whether the peer connection is
    // made in the page or in a frame.
    QUdpSocket udp;
    // Port 0 lets the system choose a free port, which is then written into the server addresses
    // below.
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    QTcpServer tcp;
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost, 0));
    const struct {
        const char* what;
        QString server;
        std::function<bool()> reached;
    } servers[] = {
        {"STUN over UDP", QString("{urls: 'stun:127.0.0.1:%1'}").arg(udp.localPort()),
         [&] { return udp.hasPendingDatagrams(); }},
        {"TURN over UDP",
         QString("{urls: 'turn:127.0.0.1:%1?transport=udp', username: 'u', credential: 'p'}").arg(udp.localPort()),
         [&] { return udp.hasPendingDatagrams(); }},
        {"TURN over TCP",
         QString("{urls: 'turn:127.0.0.1:%1?transport=tcp', username: 'u', credential: 'p'}").arg(tcp.serverPort()),
         [&] { return tcp.hasPendingConnections(); }},
    };
    for (const auto& server : servers) {
        ASSERT_TRUE(v.Open([&] { v.window.GoHome(); }, "index.html")) << server.what;
        // The data channel gives the offer something to negotiate, and setting the local
        // description is what makes a browser start contacting the servers. The try block sits
        // inside the loop, so a page without a usable RTCPeerConnection does not keep the frame
        // from being tried.
        RunJs(page, QString("(async () => {"
                            " const f = document.body.appendChild(document.createElement('iframe'));"
                            " for (const global of [window, frames[0]]) {"
                            "   try { const pc = new global.RTCPeerConnection({iceServers: [%1]});"
                            "     pc.createDataChannel('x'); await pc.setLocalDescription(await pc.createOffer()); }"
                            "   catch (e) {} }"
                            " })()")
                        .arg(server.server));
        // Silence can be judged only after a fixed wait, and contacting a server takes longer than
        // opening an address.
        QTest::qWait(2000);
        EXPECT_FALSE(server.reached()) << server.what << ": a peer connection reached the server";
    }
}

// Book files answer fetch() as they answer XHR, a missing one with 404; a
// book page asked for in a new window opens in this one, Back still working.
TEST(ViewerWindow, FetchAndNewWindowsWorkInsideTheBook)
{
    Viewer v({});
    QWebEnginePage* page = v.window.Page();
    const struct {
        const char* request;
        QString answer;
    } fetches[] = {
        {"fetch('chapter/second.html').then(r => r.status + ' ' + r.url).then(t => window.answer = t)",
         "200 book://book/chapter/second.html"},
        {"fetch('chapter/second.html').then(r => r.text()).then(t => window.answer = t.includes('Watering'))", "true"},
        {"fetch('lost.html').then(r => window.answer = r.status + ' ' + r.ok)", "404 false"},
        {"(() => { const x = new XMLHttpRequest(); x.onload = () => window.answer = x.status + ' ' + x.statusText;"
         " x.open('GET', 'lost.html'); x.send(); })()",
         "404 Not Found"},
    };
    for (const auto& f : fetches) {
        // The requests finish after RunJs has returned, so they leave their answer in a global
        // variable. It is cleared first, or the answer of the previous request could be taken for
        // this one.
        RunJs(page, "window.answer = undefined");
        RunJs(page, f.request);
        // Values are compared as text: the boolean true becomes "true", and an answer still to
        // come reads "undefined", which matches no expected value.
        EXPECT_TRUE(WaitFor([&] { return RunJs(page, "String(window.answer)").toString() == f.answer; }))
            << f.request << " gave " << RunJs(page, "String(window.answer)").toString().toStdString();
    }

    const struct {
        const char* what;
        std::function<void()> open;
    } windows[] = {
        {"reader clicks a target=_blank link",
         [&] {
             RunJs(page,
                   "(() => { const a = document.createElement('a'); a.id = 'probe'; a.href = 'notes.html';"
                   " a.target = '_blank'; a.textContent = 'notes'; a.style = 'display:block;font-size:40px';"
                   " document.body.prepend(a); })()");
             // A real click is needed here, since the row below covers the page opened by script
             // alone.
             RealClick(v.window, "probe");
         }},
        {"window.open", [&] { RunJs(page, "window.open('notes.html')"); }},
    };
    for (const auto& w : windows) {
        ASSERT_TRUE(v.Open([&] { v.window.GoHome(); }, "index.html")) << w.what;
        // Open looks at the entry of the existing window, so a page shown in a second window would
        // not satisfy it.
        ASSERT_TRUE(v.Open(w.open, "notes.html")) << w.what;
        QAction* back = v.window.findChild<QAction*>("actBack");
        ASSERT_TRUE(back->isEnabled()) << w.what;
        EXPECT_TRUE(v.Open([&] { back->trigger(); }, "index.html")) << w.what;
    }
}

// A download link asks where to save the file: it is saved where the reader
// chose, and nowhere when the reader cancels.
TEST(ViewerWindow, ADownloadIsSavedOnlyWhereTheReaderChooses)
{
    Viewer v({});
    QTemporaryDir chosen;
    QStringList said;
    // Messages are collected because the status line may already show another text when the test
    // looks.
    QObject::connect(v.window.statusBar(), &QStatusBar::messageChanged, [&](const QString& text) { said << text; });
    const struct {
        const char* what;
        QString saveAs;  // empty: the dialog is cancelled
    } cases[] = {
        {"the reader chooses a folder", chosen.filePath("seed leaf.png")},
        {"the reader cancels", {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(v.Open([&] { v.window.GoHome(); }, "index.html")) << c.what;
        QString offered;  // where the dialog proposed to save
        QTimer answer;
        // The file dialog is modal, so the test cannot answer it in sequence. The timer fires
        // inside the dialog's event loop every 50 ms and handles the dialog once, since a filled
        // `offered` stops later ticks.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !offered.isEmpty())
                return;
            offered = dialog->selectedFiles().value(0);
            if (c.saveAs.isEmpty())
                return dialog->reject();
            // This is the name field of Qt's own file dialog, so the test relies on that dialog
            // and not on the system's.
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(c.saveAs);  // typed as the reader types
            // QFileDialog::accept is protected, but as a slot it can be called by name.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        answer.start(50);
        RunJs(v.window.Page(),
              "(() => { const a = document.createElement('a'); a.id = 'probe';"
              " a.href = 'images/leaf.png'; a.download = 'leaf.png'; a.textContent = 'leaf';"
              " a.style = 'display:block;font-size:40px'; document.body.prepend(a); })()");
        RealClick(v.window, "probe");
        ASSERT_TRUE(WaitFor([&] { return !offered.isEmpty(); })) << c.what << ": the reader is asked";
        EXPECT_EQ(QFileInfo(offered).fileName(), "leaf.png") << c.what;
        if (c.saveAs.isEmpty()) {
            // After a cancelled dialog there is no signal to wait for, so the test gives a wrong
            // download a second to appear.
            QTest::qWait(1000);
            EXPECT_FALSE(QFile::exists(offered)) << c.what;
            // This works because the first case removes its file again. The order of the cases
            // therefore matters.
            EXPECT_TRUE(QDir(chosen.path()).isEmpty()) << c.what;
            continue;
        }
        EXPECT_TRUE(WaitFor([&] { return !said.filter("Saved").isEmpty(); })) << said.join('|').toStdString();
        QFile saved(c.saveAs);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.what;
        // The first bytes show that the picture itself was saved, not an empty file or an error
        // page.
        EXPECT_TRUE(saved.readAll().startsWith("\x89PNG")) << c.what;
        saved.remove();
    }
}

TEST(ViewerWindow, SourceAndAboutShowTheBooksTexts)
{
    // The switch has to be on, because the window creates no such action without it.
    Viewer v({.ViewSource = true});
    v.window.findChild<QAction*>("actViewSource")->trigger();
    auto* source = v.window.findChild<QPlainTextEdit*>("memSource");
    ASSERT_NE(source, nullptr);
    // The tags must appear in the text, which proves that the raw source is shown and not the
    // rendered page.
    EXPECT_TRUE(source->toPlainText().contains("<title>Garden Notes</title>"));
    TAboutInfo about;
    about.SetAuthor("A. Gardener");
    about.SetHomePage("garden.example");
    about.SetBookId("{book-id}");
    about.SetMisc("Grown in 2026.");
    const TDefaultLang messages(DefaultMessages());
    AboutDialog dialog("Garden Book", about, "Signed by Garden Press (3f2a:91bc)", messages);
    // The label texts are joined, so the test does not depend on which label carries which value.
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    const QString all = texts.join('\n');
    for (const char* expected : {"Garden Book", "Author", "A. Gardener", "href=\"http://garden.example\"", "eBook ID",
                                 "{book-id}", "Signed by Garden Press (3f2a:91bc)"})
        EXPECT_TRUE(all.contains(expected)) << expected;
    EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("memMisc")->toPlainText(), "Grown in 2026.");
}

// A language file can translate only what comes from the message table, so
// every text of the menus, the find bar and the side panel must come from it.
TEST(ViewerWindow, ItsTextsComeFromTheMessageTable)
{
    // All three switches are on, so the actions that depend on them exist and are checked too.
    Viewer open({.Print = true, .Copy = true, .ViewSource = true});
    QStringList table;
    for (const QString& entry : DefaultMessages())
        table << entry.mid(entry.indexOf(u'=') + 1);
    const auto expectInTable = [&](QString text) {
        // Menu texts may end in an ellipsis that the table does not hold, so one is dropped before
        // the lookup.
        if (text.endsWith(u'\u2026'))
            text.chop(1);
        EXPECT_TRUE(table.contains(text)) << text.toStdString();
    };
    const QMenu* encodings = open.window.findChild<QMenu*>("mnuEncoding");
    // The function calls itself for submenus, which is why it is a std::function and not a plain
    // lambda. The text of the action that opens a submenu is checked as well.
    std::function<void(const QList<QAction*>&)> expectActions = [&](const QList<QAction*>& actions) {
        for (const QAction* action : actions) {
            if (action->menu())
                expectActions(action->menu()->actions());
            // Character set names are not translated. They are recognised as actions of the
            // encoding menu that carry data, so that menu's other actions are still checked.
            const bool charset = action->parent() == encodings && action->data().isValid();
            if (!action->isSeparator() && !charset)
                expectInTable(action->text());
        }
    };
    expectActions(open.window.menuBar()->actions());
    for (const QLineEdit* edit : open.window.findChildren<QLineEdit*>())
        if (!edit->placeholderText().isEmpty())
            expectInTable(edit->placeholderText());
    for (const QPushButton* button : open.window.findChildren<QPushButton*>())
        if (!button->text().isEmpty())
            expectInTable(button->text());
    for (const QToolButton* button : open.window.findChild<QWidget*>("findBar")->findChildren<QToolButton*>())
        if (!button->toolTip().isEmpty())  // not the find field's own clear button
            expectInTable(button->toolTip());
}

TEST(ViewerWindow, TheTableOfContentsOpensItsEntriesAndMarksTheCurrentOne)
{
    Viewer v({});
    ASSERT_NE(v.window.Toc(), nullptr);
    EXPECT_TRUE(v.window.findChild<QDockWidget*>("dockSide")->isVisible());
    QTreeView* tree = v.window.Toc()->View();
    ASSERT_EQ(tree->model()->rowCount(), 2);
    // The start page was opened by the window and not through the tree, so the tree must follow
    // the page by itself.
    EXPECT_EQ(tree->currentIndex().data().toString(), "Garden Notes");
    const QModelIndex watering = tree->model()->index(1, 0);
    ASSERT_TRUE(
        v.Open([&] { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(watering).center()); },
               "chapter\\second.html"));
    EXPECT_EQ(tree->currentIndex(), watering);
    // Opens the branch so that the entry below it is visible when it becomes the current one.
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
    // -1 means that no answer has come yet, which keeps it apart from 0, a finished search without
    // hits. `find` also returns -1 when the wait runs out, so a silent panel fails each
    // comparison.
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
    // Reset after the field is cleared, so that a result caused by the clearing is not counted.
    shown = -1;
    QTest::keyClicks(search->QueryEdit(), "WATERING cucumb");
    // Waits for exactly 1, because the count can pass through other values while the words are
    // being typed. The query mixes letter case and ends in an unfinished word, and the page must
    // still be found.
    EXPECT_TRUE(WaitFor([&] { return shown == 1; }));
    EXPECT_EQ(search->Status()->text(), "1 page(s) found.");
    // Searched again, because the list now holds the results of the typed query and the next step
    // opens its first row.
    EXPECT_EQ(find("早上浇水"), 1);
    ASSERT_TRUE(
        v.Open([&] { emit search->Results()->itemActivated(search->Results()->item(0)); }, "chapter\\second.html"));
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
    // The action is found by its data and not by its visible text.
    for (QAction* action : encodings->actions())
        if (action->data().toByteArray() == "Big5")
            big5 = action;
    ASSERT_NE(big5, nullptr);
    bool reloaded = false;
    // The entry stays the same across the change of encoding, so the test waits for the load
    // itself.
    QObject::connect(page, &QWebEnginePage::loadFinished, [&] { reloaded = true; });
    big5->trigger();
    ASSERT_TRUE(WaitFor([&] { return reloaded; }));
    EXPECT_EQ(RunJs(page, "document.characterSet").toString(), "Big5");
}

TEST(ViewerWindow, BookmarksAreKeptForTheBook)
{
    Viewer v({});
    QAction* add = v.window.findChild<QAction*>("actAddBookmark");
    // Triggered twice on the same page: the second time must add nothing.
    add->trigger();
    add->trigger();
    QListWidget* list = v.window.Bookmarks()->List();
    ASSERT_EQ(list->count(), 1) << "a page is bookmarked once";
    EXPECT_EQ(list->item(0)->text(), "Garden Notes");
    // Read through a second store on the same settings, which shows that the bookmark is stored at
    // once and not when the window closes.
    EXPECT_EQ(ReaderStore(v.settings, v.viewer.Settings().AboutInfo.BookId(), "").Bookmarks().size(), 1);
    // The current entry is reported without the anchor, although the bookmark added next depends
    // on it.
    ASSERT_TRUE(v.Open([&] { v.window.OpenEntry("chapter\\second.html#care"); }, "chapter\\second.html"));
    add->trigger();
    ASSERT_TRUE(WaitFor([&] { return list->count() == 2; }));
    EXPECT_EQ(list->item(1)->text(), "Watering") << "an anchor is named by its heading";
    ASSERT_TRUE(v.Open(
        [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center()); },
        "index.html"))
        << "one click opens";
    // RemoveSelected works on the current row, so one is chosen explicitly.
    list->setCurrentRow(0);
    v.window.Bookmarks()->RemoveSelected();
    EXPECT_EQ(list->count(), 1);
}

// The book reopens where the reader left it, in the colours the reader
// chose; another book keeps its own.
TEST(ViewerWindow, TheBookReopensWhereTheReaderLeftItInTheChosenColours)
{
    Viewer v({});
    const QString filter = "getComputedStyle(document.documentElement).filter";
    const QString leafFilter = "getComputedStyle(document.getElementById('leaf')).filter";
    v.window.findChild<QAction*>("actColours1")->trigger();
    EXPECT_TRUE(WaitFor([&] { return RunJs(v.window.Page(), filter).toString().contains("invert(1)"); }));
    // A picture lies inside the inverted document, so a second inversion of its own gives back its
    // original colours.
    EXPECT_TRUE(RunJs(v.window.Page(), leafFilter).toString().contains("invert(1)")) << "pictures are turned back";
    ASSERT_TRUE(v.Open([&] { v.window.OpenEntry("chapter\\second.html"); }, "chapter\\second.html"));
    RunJs(v.window.Page(), "window.scrollTo(0, 400)");
    // The page runs in another process and reports its position with a delay. Closing before the
    // report arrives would keep an older position than 400.
    ASSERT_TRUE(WaitFor([&] { return v.window.Page()->scrollPosition().y() == 400; }));
    v.window.close();

    const test::TestBook other;
    const struct {
        const char* what;
        QString bookPath;
        QString entry;
        int scrollY;
        bool dark;
    } cases[] = {
        {"the same book", v.book.Path(), "chapter\\second.html", 400, true},
        {"another book", other.Path(), "index.html", 0, false},
    };
    for (const auto& c : cases) {
        ViewerBook book(c.bookPath, "pinebox");
        // The new window gets the settings of the first one, which is how it learns the last
        // place. `v` therefore has to stay alive although its window is closed.
        ViewerWindow window(book, v.settings);
        window.PlaceAndShow(false);
        // Resume takes the place of GoHome here. For a book with nothing stored it must lead to
        // the start page.
        ASSERT_TRUE(OpenIn(
            window, [&] { window.Resume(); }, c.entry))
            << c.what;
        EXPECT_TRUE(WaitFor([&] { return RunJs(window.Page(), "window.scrollY").toInt() == c.scrollY; })) << c.what;
        EXPECT_EQ(RunJs(window.Page(), filter).toString().contains("invert(1)"), c.dark) << c.what;
        EXPECT_EQ(window.findChild<QAction*>("actColours1")->isChecked(), c.dark) << c.what;
    }
}

// "Stop this page's dialogs" is offered from the second dialog on, and a
// page stuck in a script loop is offered to be stopped; the contents still
// open pages and Back still works.
TEST(ViewerWindow, APageCannotTrapTheReader)
{
    Viewer v({});
    QWebEnginePage* page = v.window.Page();
    int dialogs = 0;
    QTimer answer;
    // Alerts block the page until they are answered, so a timer presses OK from inside their event
    // loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ++dialogs;
        // The first dialog has no such box and is just accepted. The second has it, and ticking it
        // suppresses the other 98 of the 100 alerts, which gives the count of 2 below.
        if (auto* stop = dialog->findChild<QCheckBox*>("chkStopDialogs"))
            stop->setChecked(true);
        dialog->accept();
    });
    answer.start(50);
    // The loop runs from a timeout so that RunJs gets its own answer before the first alert blocks
    // the page.
    RunJs(page, "setTimeout(() => { for (let i = 0; i < 100; ++i) alert(i); window.answered = true; }, 0)");
    EXPECT_TRUE(WaitFor([&] { return RunJs(page, "window.answered === true").toBool(); }));
    EXPECT_EQ(dialogs, 2);

    // Shortens the time after which a page counts as stuck to 1.5 seconds, well within the limit
    // of WaitFor.
    static_cast<BookPage*>(page)->SetUnresponsiveAfter(1500);
    ASSERT_TRUE(v.Open([&] { v.window.OpenEntry("chapter\\second.html"); }, "chapter\\second.html"));
    // Started from a timeout, since RunJs would otherwise wait for a script that never ends.
    RunJs(page, "setTimeout(() => { for (;;) {} }, 0)");
    auto* notice = v.window.findChild<QWidget*>("noticeBar");
    ASSERT_TRUE(WaitFor([&] { return notice->isVisible(); })) << "the stuck page is noticed";
    QTreeView* tree = v.window.Toc()->View();
    const QModelIndex notes = tree->model()->index(0, 0, tree->model()->index(1, 0));
    // The entry has to be unfolded before it is clicked, because visualRect is empty for an item
    // inside a closed branch.
    tree->expandAll();
    ASSERT_TRUE(
        v.Open([&] { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(notes).center()); },
               "notes.html"));
    EXPECT_TRUE(tree->hasFocus()) << "the keyboard stays in the contents";
    EXPECT_TRUE(v.Open([&] { v.window.findChild<QAction*>("actBack")->trigger(); }, "chapter\\second.html"));

    static_cast<BookPage*>(page)->StopPage();  // as a crash ends it
    ASSERT_TRUE(WaitFor([&] { return notice->isVisible(); })) << "a crashed page is noticed";
    auto* reload = v.window.findChild<QPushButton*>("btnNotice");
    // The button of the same bar has to bring back the page that was shown, and the script call
    // after it proves that the page runs again.
    EXPECT_TRUE(v.Open([&] { reload->click(); }, "chapter\\second.html"));
    EXPECT_EQ(RunJs(page, "document.title").toString(), "Second Chapter");
}

// The find bar says which hit is shown of how many, on the page now shown.
TEST(ViewerWindow, TheFindBarCountsItsHits)
{
    Viewer v({});
    v.window.findChild<QAction*>("actFind")->trigger();
    auto* edit = v.window.findChild<QLineEdit*>("edtFind");
    auto* count = v.window.findChild<QLabel*>("lblFindCount");
    QTest::keyClicks(edit, "garden");
    // The first hit is selected while typing, and Return then moves on to the second.
    EXPECT_TRUE(WaitFor([&] { return count->text() == "1 of 2"; })) << count->text().toStdString();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return count->text() == "2 of 2"; })) << count->text().toStdString();
    ASSERT_TRUE(
        v.Open([&] { RunJs(v.window.Page(), "document.getElementById('next').click()"); }, "chapter\\second.html"));
    // Nobody touches the find bar here: it has to repeat its search on each newly loaded page, and
    // going home starts again at the first hit.
    EXPECT_TRUE(WaitFor([&] { return count->text() == "not found"; })) << count->text().toStdString();
    ASSERT_TRUE(v.Open([&] { v.window.GoHome(); }, "index.html"));
    EXPECT_TRUE(WaitFor([&] { return count->text() == "1 of 2"; })) << count->text().toStdString();
    // The letters are added to the text already there, so the search is now for "gardenzzz".
    QTest::keyClicks(edit, "zzz");
    EXPECT_TRUE(WaitFor([&] { return count->text() == "not found"; })) << count->text().toStdString();
}

TEST(ViewerWindow, TheAuthorsSwitchesDecideCopyPrintAndViewSource)
{
    const char* const switched[] = {"actCopy", "actPrint", "actPrintPdf", "actViewSource"};
    // The script selects the whole page and returns the selected text, which is empty if the page
    // does not let itself be selected.
    const QString selectAll = "document.execCommand('selectAll'); window.getSelection().toString()";
    {
        Viewer locked({});
        // A switched-off action is expected to be absent, not merely disabled, so its shortcut and
        // menu entry are gone too.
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
    // These steps have an order: Qt WebEngine reads this variable when it starts, and it wants
    // custom address schemes registered before the application object exists. A main of its own is
    // needed for that.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    PrepareWebEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "ViewerWindowTest.moc"
