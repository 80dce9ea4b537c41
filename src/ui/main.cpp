// Pagewright's authoring program: splash window, main window, event loop.
#include "ui/Application.h"
#include "ui/FormMain.h"
#include "ui/FormSplash.h"
#include "ui/PageLook.h"

#include <QScreen>
#include <QStyleFactory>
#include <memory>

int main(int argc, char** argv)
{
    pw::TApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationName(QStringLiteral("Pagewright"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(pw::ApplicationStyleSheet());

    auto splash = std::make_unique<pw::TFrmSplash>();
    splash->move(splash->screen()->availableGeometry().center() - splash->rect().center());
    try {
        splash->FormCreate(QCoreApplication::applicationDirPath() + u'/');
    } catch (const std::exception& failure) {
        pw::TApplication::ShowError(QString::fromUtf8(failure.what()));
    }
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    pw::TFrmMain window(QCoreApplication::arguments());
    splash.reset();
    window.show();
    return QApplication::exec();
}
