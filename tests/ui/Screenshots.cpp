// Draws the window's pages offscreen into PNG files for the documentation.
// Usage: ui_screenshots OUT_DIR [SCALE]   (SCALE 1.5 adds "-150" to the names)
#include "app/Messages.h"
#include "ui/AboutBox.h"
#include "ui/CheckCommand.h"
#include "ui/FormMain.h"
#include "ui/FormSplash.h"
#include "ui/FrmSource.h"
#include "ui/NavBar.h"
#include "ui/PageLook.h"
#include "ui/ProblemsDock.h"
#include "ui/UpdateCheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

namespace {

// Creates the parent folders first, since opening a QFile for writing does not make them. A failed
// open or a short write ends the program through qFatal, so no picture is drawn from half a site.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A small site like an author's: pages in folders, pictures, a style sheet.
void MakeDemoSite(const QString& root)
{
    // The slashes in the names make the folders: "chapters/appendix/tables.html" gives two levels.
    // An empty title marks the files that are not pages.
    const std::pair<const char*, const char*> files[] = {{"index.html", "Welcome"},
                                                         {"preface.html", "Preface"},
                                                         {"notes.txt", ""},
                                                         {"style.css", ""},
                                                         {"chapters/chapter1.html", "1. Getting Started"},
                                                         {"chapters/chapter2.html", "2. Writing Pages"},
                                                         {"chapters/chapter3.html", "3. Building the Book"},
                                                         {"chapters/appendix/tables.html", "Tables"},
                                                         {"images/cover.jpg", ""},
                                                         {"images/logo.png", ""},
                                                         {"images/figure1.gif", ""}};
    // The root must end in "/", because the name is appended to it directly. Each file gets the
    // same small HTML text, whatever its extension, so the pictures here are names in a folder and
    // not images.
    for (const auto& [name, title] : files)
        Write(root + QString::fromLatin1(name),
              "<html><head><title>" + QByteArray(title) + "</title></head><body>Text</body></html>");
}

// Takes a widget that is already shown and writes OUT_DIR/name plus suffix. The path is printed
// after a successful save, so the output lists the files really written.
void Save(QWidget* widget, const QString& folder, const QString& name, const QString& suffix)
{
    // Lets pending layout, show and repaint events run first; without this the grab could catch
    // the state before the last click.
    QCoreApplication::processEvents();
    const QString path = folder + u'/' + name + suffix + QStringLiteral(".png");
    if (!widget->grab().save(path))
        qFatal("cannot write %s", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

// The window with one of its menus open: a menu is a window of its own, so
// it is drawn onto the window's picture where it stands.
void SaveWithMenu(QWidget* window, QMenu* menu, const QString& folder, const QString& name, const QString& suffix)
{
    // The action's rectangle is in the menu bar's coordinates, so its lower left corner is mapped
    // to the screen for popup(). Unlike exec(), popup() returns at once and lets the drawing go
    // on.
    auto* bar = window->findChild<QMenuBar*>();
    menu->popup(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).bottomLeft()));
    QCoreApplication::processEvents();
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    // The position is read back from the menu, not taken from the point asked for, because Qt may
    // shift a popup to keep it on the screen. It is a screen position and is mapped into the
    // window's picture.
    painter.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
    painter.end();
    // Closes the popup so that it does not stay open during the steps that follow.
    menu->hide();
    const QString path = folder + u'/' + name + suffix + QStringLiteral(".png");
    if (!picture.save(path))
        qFatal("cannot write %s", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("Usage: ui_screenshots OUT_DIR [SCALE]\n", stderr);
        return 2;
    }
    const QString scale = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("1");
    // Qt reads the scale factor and the platform while QApplication is constructed, so both must
    // be in the environment before that line.
    qputenv("QT_SCALE_FACTOR", scale.toLatin1());
    // A platform already set by the caller is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of its own, the update question answered: nothing waits.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Comes after XDG_CONFIG_HOME is set, so the answer is stored in the temporary folder, and
    // before the window is built.
    pw::WriteCheckNewVersion(false);
    // A fixed style keeps the pictures from following the desktop's own theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(pw::ApplicationStyleSheet());
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The scale is compared as text: "1" gives no suffix, "1.5" gives 1.5 * 100 = "-150", and
    // "1.0" would give "-100".
    const QString suffix = scale == u"1" ? QString()
                                         : QStringLiteral("-") + QString::number(qRound(scale.toDouble() * 100));

    // Declared before the window, so the demo folder is removed after the window is destroyed.
    QTemporaryDir demo;
    MakeDemoSite(demo.path() + QStringLiteral("/site/"));
    pw::TFrmMain window({QStringLiteral("pagewright")});
    window.resize(980, 700);
    window.show();
    window.SourcePage()->LoadSourceFolder(demo.path() + QStringLiteral("/site/"));
    window.SourcePage()->ChooseStartPage();

    pw::TfrmLeftBar* nav = window.NavBar();
    const std::pair<const char*, const char*> pages[] = {{"lblBasic", "basic-settings"},
                                                         {"lblAbout", "about-dialog"},
                                                         {"lblViewer", "viewer-style"},
                                                         {"lblMenu", "viewer-option"}};
    // The four links share one click handler, which is given the label clicked; each page is then
    // saved under its documentation name.
    for (const auto& [link, name] : pages) {
        nav->lblBasicClick(nav->findChild<QLabel*>(QString::fromLatin1(link)));
        Save(&window, folder, QString::fromLatin1(name), suffix);
    }
    // The loop ends on another page, so the basic settings are brought back for the pictures that
    // follow.
    nav->lblBasicClick(nav->findChild<QLabel*>(QStringLiteral("lblBasic")));
    // Setting the property by name works through a plain QWidget pointer and still emits the check
    // box's signals, as a call to setChecked() would.
    window.SourcePage()->findChild<QWidget*>(QStringLiteral("chkEnableToc"))->setProperty("checked", true);
    window.SourcePage()->btnAutoClick();
    Save(&window, folder, QStringLiteral("basic-settings-toc-on"), suffix);
    // An edit to take back: the Edit menu offers Undo.
    window.SourcePage()->findChild<QToolButton*>(QStringLiteral("btnClear"))->click();
    SaveWithMenu(&window, window.findChild<QMenu*>(QStringLiteral("Edit1")), folder, QStringLiteral("edit-menu"),
                 suffix);
    // Takes the clear back first, so that the check runs on the contents as they were before it.
    window.SourcePage()->Undo();
    window.CheckCommand().Run();
    Save(&window, folder, QStringLiteral("check-problems"), suffix);
    window.CheckCommand().Dock()->hide();

    pw::TFrmSplash splash;
    splash.FormCreate(QCoreApplication::applicationDirPath() + u'/');
    splash.show();
    Save(&splash, folder, QStringLiteral("splash"), suffix);
    // Declared before the about box that is built with it, so it is destroyed after the box.
    pw::TDefaultLang messages(pw::DefaultMessages());
    pw::TAboutBox about(messages, false);
    about.show();
    Save(&about, folder, QStringLiteral("about-box"), suffix);
    return 0;
}
