// Pagewright's authoring program: splash window, main window, event loop.
#include "app/AppConstants.h"
#include "ui/Application.h"
#include "ui/FormMain.h"
#include "ui/FormSplash.h"
#include "ui/PageLook.h"

#include <QScreen>
#include <QStyleFactory>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Starts the program: requests for information are answered on the console and end it; otherwise
// the application object, splash window and main window are made in that order and the event loop
// runs. The application object must exist before either window. The splash covers the time the
// main window takes to build, and the exit code is that of the event loop.
const char Usage[] = R"(Usage: pagewright [PROJECT.ebp | /debug | /saveform]
Opens Pagewright, the window that turns a folder of web pages into a book.

  PROJECT.ebp   open this project
  /debug        write log.txt beside the program while it runs
  /saveform     write the translators' template when the tool bar is clicked
  --help        show this text
  --version     show the version

Books are also built without a window: see pwbook --help.
)";

// Answers --help and --version as the first argument, without a window;
// returns the exit code, or -1 to go on starting the window.
int AnswerInfoRequest(int argc, char** argv)
{
    // Without arguments there is no argv[1] to compare.
    if (argc < 2)
        return -1;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("pagewright %s\n", qPrintable(pw::AppInfo().Version));
        return 0;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(Usage, stdout);
        return 0;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Answered before the application object is made, so it also works where no display is
    // available.
    if (const int code = AnswerInfoRequest(argc, argv); code >= 0)
        return code;
    pw::TApplication app(argc, argv);
    // Qt derives default settings and data locations from these names, so they are set before the
    // windows are built.
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationName(QStringLiteral("Pagewright"));
    QGuiApplication::setDesktopFileName(QStringLiteral("pagewright"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(pw::ApplicationStyleSheet());

    auto splash = std::make_unique<pw::TFrmSplash>();
    // Centres the splash: on a 1920 by 1080 area at the origin, a 400 by 300 splash goes to 959 -
    // 199 = 760 across and 539 - 149 = 390 down.
    splash->move(splash->screen()->availableGeometry().center() - splash->rect().center());
    // A failure here is reported, and the start goes on.
    try {
        splash->FormCreate(QCoreApplication::applicationDirPath() + u'/');
    } catch (const std::exception& failure) {
        pw::TApplication::ShowError(QString::fromUtf8(failure.what()));
    }
    splash->show();
    // The event loop is not running yet, so the splash is painted and pending events are handled
    // by hand; otherwise it could stay blank while the main window is built.
    splash->repaint();
    QCoreApplication::processEvents();

    pw::TFrmMain window(QCoreApplication::arguments());
    splash.reset();
    window.show();
    return QApplication::exec();
}
