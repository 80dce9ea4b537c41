// Runs of the authoring window as a program started with a switch, in a
// program folder of their own (this test program's): "/debug" writes the
// debug log from start-up through a compile, "/saveform" writes the
// language template when the tool bar is clicked.
// Usage: ui_program_tests /debug | /saveform
#include "UiTestKit.h"

#include "base/SysUtils.h"
#include "ui/FormMain.h"
#include "ui/FormSplash.h"
#include "ui/FrmSource.h"
#include "ui/UpdateCheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace pw::test {

namespace {

// The slash at the end is part of the result, because callers append bare file names to it.
QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath() + u'/';
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the next message box with `button`, passing over other modal windows.
void AnswerNextMessageBox(QMessageBox::StandardButton button, QString* text = nullptr)
{
    // The timer outlives this call and belongs to the application until it has answered. `text` is
    // written only then, so it must still exist at that moment.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->deleteLater();
        // Stopped before the click, so that no further tick runs while the click is being handled.
        timer->stop();
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
    timer->start(10);
}

// The main window as main() makes it, the update check switched off.
std::unique_ptr<TFrmMain> StartProgram()
{
    WriteCheckNewVersion(false);
    // The picture has to be on disk before FormCreate runs, since the log test expects "pic
    // loaded" among the splash window's messages.
    QImage picture(349, 235, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    picture.save(ProgramFolder() + QStringLiteral("splash.bmp"), "BMP");
    auto splash = std::make_unique<TFrmSplash>();
    splash->FormCreate(ProgramFolder());
    splash->show();
    auto window = std::make_unique<TFrmMain>(QCoreApplication::arguments());
    splash.reset();
    window->show();
    return window;
}

}  // namespace

class DebugRunTest : public QObject {
    Q_OBJECT

private slots:
    void logFollowsStartUpAndCompile()
    {
        const QString log = ProgramFolder() + QStringLiteral("log.txt");
        QFile::remove(log);
        // This text is 17 bytes long, 10 for the first line and 7 for the second, which is the 17
        // in the expected "Viewer size17". Another script text needs another number there.
        WriteFile(ProgramFolder() + QStringLiteral("interface.dll"), "#!/bin/sh\nexit 0\n");
        WriteFile(ProgramFolder() + QStringLiteral("pwstarter"), "#!/bin/sh\nexit 0\n");
        QTemporaryDir source;
        MakeSite(source.path() + u'/');
        {
            // The window is destroyed at the end of this block, before the log is read.
            std::unique_ptr<TFrmMain> window = StartProgram();
            window->SourcePage()->LoadSourceFolder(source.path() + u'/');
            // Has to be waiting before the compile starts, which may block on its message box.
            AnswerNextMessageBox(QMessageBox::No);
            window->btnCompileClick();
            QVERIFY(!window->CompileFailed());
        }
        QStringList messages;
        for (const QByteArray& line : ReadAll(log).split('\n')) {
            if (line.isEmpty())
                continue;
            // A line is 23 characters of prefix, a space, the message and CR LF; the split took
            // the LF. Of a 40-byte line, mid(24) leaves 16 bytes and chopped(1) drops the CR,
            // giving a 15-byte message.
            QVERIFY2(line.endsWith('\r') && line.size() >= 24 && line[23] == ' ', line.constData());
            messages << QString::fromUtf8(line.mid(24).chopped(1));
        }
        // The comparison is exact in wording, spacing and order, so a message added, dropped or
        // moved in the program has to be changed here too.
        const QStringList expected = {
            QStringLiteral("splash Create begin tmppath is ") + GetTempDir(),
            QStringLiteral("pic loaded"),
            QStringLiteral("Caption set"),
            QStringLiteral("label position placed"),
            QStringLiteral("main window Create begin"),
            QStringLiteral("source window created"),
            QStringLiteral("task window created"),
            QStringLiteral("about window created"),
            QStringLiteral("option window created"),
            QStringLiteral("viwer control window created"),
            QStringLiteral("apppath set to ") + ProgramFolder(),
            QStringLiteral("TempDir set to ") + GetTempDir(),
            QStringLiteral("language obj created"),
            QStringLiteral("Compile Begin"),
            QStringLiteral("Compile :Load Dll"),
            QStringLiteral("Compile :Save complete"),
            QStringLiteral("Compile :Make Obj complete"),
            QStringLiteral("Compile :Write File complete"),
            QStringLiteral("Compile :FlashImage load begin"),
            QStringLiteral("Compile :Viewer size17"),
            QStringLiteral("Compile : AsyDone flush index"),
            QStringLiteral("Compile : Saved"),
            QStringLiteral("Compile : Cleaned"),
        };
        QCOMPARE(messages, expected);
        QFile::remove(log);
    }
};

class SaveFormRunTest : public QObject {
    Q_OBJECT

private slots:
    void toolBarClickWritesTheTemplate()
    {
        const QString languages = ProgramFolder() + QStringLiteral("languages/");
        QDir(languages).removeRecursively();
        WriteFile(languages + QStringLiteral("language.ini"), "[Language]\r\nCurrent=template.lng\r\n");
        std::unique_ptr<TFrmMain> window = StartProgram();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* bar = window->findChild<QToolBar*>(QStringLiteral("suiToolBar1"));
        // A point 4 pixels inside the right edge, at half height. The next check proves that no
        // child widget lies there to take the click from the bar.
        const QPoint bare(bar->width() - 4, bar->height() / 2);
        QVERIFY(!bar->childAt(bare));
        QByteArray first;
        // The second click must write the same bytes as the first, although the template then
        // already exists.
        for (int run = 0; run < 2; ++run) {
            QString said;
            AnswerNextMessageBox(QMessageBox::Ok, &said);
            QTest::mouseClick(bar, Qt::LeftButton, {}, bare);
            QCOMPARE(said, QStringLiteral("搞定"));
            const QByteArray written = ReadAll(languages + QStringLiteral("template.lng"));
            // indexOf gives -1 for a missing line, so these checks catch absence as well as wrong
            // order. The leading line break ties each match to the start of a line.
            const qsizetype exit = written.indexOf("\nE&xit=E&xit");
            QVERIFY(exit > 0);
            QVERIFY(exit < written.indexOf("\nInitializing...=Initializing..."));
            if (run == 0)
                first = written;
            else
                QCOMPARE(written, first);
        }
        window.reset();
        QDir(languages).removeRecursively();
    }
};

}  // namespace pw::test

// Returns 2 on a wrong number of arguments, else the result of qExec, which is 0 when the test
// passed. A switch other than /debug runs the template test.
int main(int argc, char** argv)
{
    if (argc != 2) {
        qWarning("usage: ui_program_tests /debug | /saveform");
        return 2;
    }
    // The switch is the program's first argument, as a user would start it.
    pw::test::TestApplication app(argc, argv);
    const QString which = QString::fromLocal8Bit(argv[1]);
    std::unique_ptr<QObject> test;
    if (which == u"/debug")
        test = std::make_unique<pw::test::DebugRunTest>();
    else
        test = std::make_unique<pw::test::SaveFormRunTest>();
    // qExec is shown the program name alone; with the full count it would take the switch for an
    // argument of its own.
    int qtestArgc = 1;
    return QTest::qExec(test.get(), qtestArgc, argv);
}

#include "ProgramFolderTest.moc"
