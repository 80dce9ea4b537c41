// Start-up of the viewer program.
#include "viewer/ViewerApp.h"

#include "Error.h"
#include "viewer/BookPage.h"
#include "viewer/IconImageDecoder.h"
#include "viewer/ViewerArguments.h"
#include "viewer/ViewerBook.h"
#include "viewer/ViewerWindow.h"

#include "InstallValues.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSettings>
#include <QSplashScreen>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <memory>

namespace pw::viewer {

namespace {

// Takes the viewer from its command line to an exit code. RunViewer answers --help, --probe and
// --version first, then opens the named book or the one behind the program, looks at its signature
// verdict and shows the window. Reading and rendering share that window but differ around it:
// reading has a splash picture and message boxes, while rendering writes a PNG and keeps to the
// standard streams. The exit code comes from a plain return before the event loop starts, and from
// QCoreApplication::exit once a render is under way.
constexpr int SplashMilliseconds = 2000;
constexpr int RenderSettleMilliseconds = 500;  // painting after the load has finished
constexpr int RenderTimeoutMilliseconds = 30000;
const char SelfPath[] = "/proc/self/exe";

void Print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

QString IntroText()
{
    return QStringLiteral(
        "This is the Pagewright book viewer.\n\n"
        "It shows books made with Pagewright: choose a folder of web pages in Pagewright, set up "
        "the book and compile it, or run \"pwbook build FOLDER -o BOOK\". The book is this viewer "
        "with the pages packed behind it; start the book to read it.\n\n"
        "To open a book with this viewer, name it on the command line: interface.dll BOOK");
}

QIcon BookIcon(const ViewerBook& book)
{
    QImage image = DecodeIconImage(book.ReadIconImage());
    // If the built-in picture fails as well, the null image makes an empty icon and the viewer
    // still starts.
    if (image.isNull()) {
        QFile builtIn(QStringLiteral(":/viewer/viewer-icon.bin"));
        if (builtIn.open(QIODevice::ReadOnly))
            image = DecodeIconImage(builtIn.readAll());
    }
    return QIcon(QPixmap::fromImage(image));
}

void ShowSplash(ViewerBook& book)
{
    QPixmap picture;
    try {
        const std::optional<QByteArray> bytes = book.ReadSplash();
        if (!bytes || !picture.loadFromData(*bytes))
            return;
    } catch (const Error&) {
        return;  // a damaged splash picture is no reason not to read the book
    }
    // The splash has no parent, so the timer is what deletes it. The timer needs a running event
    // loop to fire, so a slow start can keep the picture up for more than its 2 seconds.
    auto* splash = new QSplashScreen(picture, Qt::WindowStaysOnTopHint);
    splash->show();
    QTimer::singleShot(SplashMilliseconds, splash, &QObject::deleteLater);
}

// Saves the view as a PNG once the page has loaded and painted, prints the
// page title, and ends the event loop with the exit code.
void RenderWhenLoaded(ViewerWindow& window, const QString& path, bool wholeWindow)
{
    // RunViewer calls this before it opens a page, so the signal cannot be missed. `path` is
    // captured by value because the callbacks run after this function has returned.
    QObject::connect(window.Page(), &QWebEnginePage::loadFinished, &window, [&window, path, wholeWindow](bool ok) {
        QTimer::singleShot(RenderSettleMilliseconds, &window, [&window, path, ok, wholeWindow] {
            QWidget* shown = wholeWindow ? static_cast<QWidget*>(&window) : window.View();
            const QImage image = shown->grab().toImage();
            // The && chain writes no file after a failed load. The title is printed either way, so
            // the exit code is what tells the caller about the picture.
            const bool saved = ok && !image.isNull() && image.save(path, "PNG");
            Print(stdout, QStringLiteral("title: ") + window.Page()->title());
            std::fflush(stdout);
            QCoreApplication::exit(saved ? ExitOk : ExitRenderFailed);
        });
    });
    // Counted from before the page is opened, and the settling time is part of it: a load that
    // finishes after 29.8 seconds would be saved at 30.3, so the timeout ends the program first.
    QTimer::singleShot(RenderTimeoutMilliseconds, &window, [] {
        Print(stderr, QStringLiteral("The page did not finish loading"));
        QCoreApplication::exit(ExitRenderFailed);
    });
}

int ShowFailure(const QString& message, bool quiet)
{
    Print(stderr, message);
    if (!quiet)
        QMessageBox::critical(nullptr, QStringLiteral("Pagewright"), message);
    return ExitBadBook;
}

}  // namespace

int RunViewer(int argc, char* argv[])
{
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    // Looked up in the raw arguments, ahead of the application object and the parser. So it needs
    // no display and wins even beside a bad option: --bogus --help prints the usage and exits with
    // 0.
    if (raw.contains(QLatin1String("--help")) || raw.contains(QLatin1String("-h"))) {
        Print(stdout, ViewerUsage(QStringLiteral("interface.dll")));
        return ExitOk;
    }
    // Has to be caught here, since ParseViewerArguments does not know --probe and would refuse it.
    if (raw.contains(QLatin1String("--probe"))) {
        // Reaching here means every library loaded; the platform plugin is the rest.
        QGuiApplication probe(argc, argv);
        // Qt aborts the process inside that constructor when no platform plugin can start, so code
        // 0 is reached only when one did.
        return ExitOk;
    }
    if (raw.contains(QLatin1String("--version"))) {
        Print(stdout, QStringLiteral("Pagewright book viewer %1").arg(QStringLiteral(PW_VERSION)));
        return ExitOk;
    }

    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationName(QStringLiteral("PagewrightViewer"));
    ViewerArguments arguments;
    try {
        // QApplication has already taken out Qt's own options, such as -platform, which the parser
        // would reject as unknown.
        arguments = ParseViewerArguments(app.arguments().mid(1));
    } catch (const Error& error) {
        Print(stderr, error.message());
        return ExitUsage;
    }
    const bool rendering = !arguments.RenderPath.isEmpty();
    const QString path = arguments.BookPath.isEmpty() ? QString::fromLatin1(SelfPath) : arguments.BookPath;

    // Declared before the window, so the window is destroyed first, while the book it was given
    // still exists.
    std::unique_ptr<ViewerBook> book;
    try {
        book = std::make_unique<ViewerBook>(path, QByteArray(install::BookKey));
    } catch (const Error& error) {
        // A viewer with no book behind it also lands here; the icon image at the very end of the
        // file tells it from a damaged book. The check is skipped when a BOOK was named, and that
        // one gets the plain error.
        if (arguments.BookPath.isEmpty() && ViewerBook::IsPlainViewer(path)) {
            Print(rendering ? stderr : stdout, IntroText());
            if (rendering)
                return ExitUsage;
            QMessageBox::information(nullptr, QStringLiteral("Pagewright"), IntroText());
            return ExitOk;
        }
        // The error text may contain /proc/self/exe, which means nothing to a reader, so the
        // program's real path is put in its place.
        if (arguments.BookPath.isEmpty()) {
            const QString self = QCoreApplication::applicationFilePath();
            return ShowFailure(QStringLiteral("The book %1 is damaged or incomplete.\n%2")
                                   .arg(self, error.message().replace(path, self)),
                               rendering);
        }
        return ShowFailure(error.message(), rendering);
    }

    if (book->Signature().verdict == signature::Verdict::Failed && !arguments.IgnoreSignature)
        return ShowFailure(QStringLiteral("The book %1 is not opened, since its signature fails: %2.\n"
                                          "Start it with --ignore-signature to read it all the same.")
                               .arg(path, QString::fromStdString(book->Signature().problem)),
                           rendering);
    QApplication::setWindowIcon(BookIcon(*book));
    // Finds its storage through the organization and application names, so those must be set
    // before this line.
    QSettings settings;
    ViewerWindow window(*book, settings);
    if (rendering)
        RenderWhenLoaded(window, arguments.RenderPath, arguments.RenderWindow);
    else
        ShowSplash(*book);
    window.PlaceAndShow(!rendering);
    if (arguments.Page.isEmpty() && rendering)
        window.GoHome();
    else if (arguments.Page.isEmpty())
        window.Resume();
    else
        window.OpenEntry(arguments.Page);
    return app.exec();
}

}  // namespace pw::viewer
