// Draws the viewer window offscreen into PNG files for the documentation:
// a search with its results and the hit it opened, and the contents open
// at a chapter.
// Usage: viewer_screenshots BOOK OUT_DIR QUERY ENTRY
#include "InstallValues.h"
#include "viewer/BookPage.h"
#include "viewer/SearchPanel.h"
#include "viewer/TocPanel.h"
#include "viewer/ViewerBook.h"
#include "viewer/ViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <cstdio>

using namespace pw::viewer;

namespace {

constexpr int WaitMilliseconds = 30000;
constexpr int PaintMilliseconds = 800;  // the page painted after its load

void WaitFor(const std::function<bool()>& done, const char* what)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > WaitMilliseconds)
            qFatal("timed out waiting for %s", what);
        QTest::qWait(20);
    }
}

// Runs `action` and waits until the page has loaded (`entry`, when given)
// and painted.
void Load(ViewerWindow& window, const std::function<void()>& action, const QString& entry = {})
{
    bool loaded = false;
    auto connection = QObject::connect(window.Page(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    action();
    WaitFor([&] { return loaded && (entry.isEmpty() || window.CurrentEntry() == entry); }, "the page");
    QObject::disconnect(connection);
    QTest::qWait(PaintMilliseconds);
}

void Save(ViewerWindow& window, const QString& path)
{
    if (!window.grab().save(path))
        qFatal("cannot write %s", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fputs("Usage: viewer_screenshots BOOK OUT_DIR QUERY ENTRY\n", stderr);
        return 2;
    }
    PrepareWebEngine();
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString folder = arguments[2], query = arguments[3], entry = arguments[4];
    QTemporaryDir home;
    QSettings settings(home.filePath(QStringLiteral("viewer.ini")), QSettings::IniFormat);
    ViewerBook book(arguments[1], QByteArray(pw::install::BookKey));
    ViewerWindow window(book, settings);
    window.PlaceAndShow(false);
    window.resize(800, 600);
    Load(window, [&] { window.GoHome(); });

    SearchPanel* search = window.Search();
    window.findChild<QAction*>(QStringLiteral("actSearch"))->trigger();
    int shown = -1;
    QObject::connect(search, &SearchPanel::ResultsShown, [&](int count) { shown = count; });
    QTest::keyClicks(search->QueryEdit(), query);
    WaitFor([&] { return shown > 0; }, "search results");
    QListWidget* results = search->Results();
    results->setCurrentRow(0);
    Load(window, [&] { emit results->itemActivated(results->item(0)); });
    Save(window, folder + QStringLiteral("/viewer.png"));

    // The find bar closed by its last button.
    QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("findBar"))->findChildren<QToolButton*>().last(),
                      Qt::LeftButton);
    window.findChild<QAction*>(QStringLiteral("actToc"))->trigger();
    Load(
        window, [&] { window.OpenEntry(entry); }, entry);
    window.Toc()->View()->expandAll();
    QTest::qWait(PaintMilliseconds);
    Save(window, folder + QStringLiteral("/viewer-contents.png"));
    return 0;
}
