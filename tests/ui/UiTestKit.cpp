// Shared pieces of the window tests.
#include "UiTestKit.h"

#include "ui/UpdateCheck.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QtEndian>

namespace pw::test {

// Prepares the environment the window tests run in and supplies the actions they share: sample
// files, answers to modal dialogs, clicks on item cells and a hand-built icon. Dialogs are
// answered from a polling timer, because the code that opens one is blocked inside the dialog's
// own event loop. An answer must therefore be arranged before the action that opens the dialog.
// Checks that fail in these helpers return from the helper, while the calling test function goes
// on.
TestApplication::TestApplication(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must come before QApplication and the first settings access. m_config is declared before
    // m_app, so the folder outlives the application.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    m_app = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Answered once, as after the first start: no window test asks or sends.
    WriteCheckNewVersion(false);
}

TestApplication::~TestApplication() = default;

std::vector<TestFactory>& Registry()
{
    // Built on first use, so registrations made by static initialisers of other source files find
    // it ready in whatever order they run.
    static std::vector<TestFactory> tests;
    return tests;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

void MakeSite(const QString& root)
{
    const QByteArray page = "<html><head><title>A page</title></head><body>x</body></html>";
    for (const char* name : {"contents.htm", "index.html", "notes.txt", "style.css", "chapters/one.html",
                             "chapters/two.html", "images/logo.gif"})
        WriteFile(root + QString::fromLatin1(name), page);
    QDir().mkpath(root + QStringLiteral("empty"));
}

void OnNextModal(std::function<void(QWidget*)> answer)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        // An empty tick leaves the timer running, so the wait has no time limit here.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before answering, as the answer may run another event loop in which this timer
        // would fire again. Deletion is deferred because the running lambda belongs to the timer's
        // connection.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start(20);
}

void SelectInFileDialog(QFileDialog* dialog, const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        dialog->setDirectory(path);
    } else {
        // Typed as the author would type it.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    }
    // accept() is protected in QFileDialog, so it is called by name.
    QMetaObject::invokeMethod(dialog, "accept");
}

void ChooseInNextFileDialog(const QString& path)
{
    OnNextModal([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY2(dialog, modal->metaObject()->className());
        if (path.isEmpty())
            return dialog->reject();
        SelectInFileDialog(dialog, path);
    });
}

namespace {

QStyleOptionViewItem CellOption(QAbstractItemView* view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    // Without this feature the style reserves no room for a check box and gives no usable
    // rectangle for it.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    return option;
}

}  // namespace

void ClickCheckBox(QAbstractItemView* view, const QModelIndex& index)
{
    const QStyleOptionViewItem option = CellOption(view, index);
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

void ClickCell(QAbstractItemView* view, const QModelIndex& index)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

QByteArray IconFileBytes(int extra)
{
    QByteArray bytes;
    // Low byte first: 2216 is 0x08a8 and becomes a8 08 00 00.
    auto put16 = [&](quint16 v) { bytes.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) {
        put16(quint16(v & 0xffff));
        put16(quint16(v >> 16));
    };
    // Icon directory: reserved, type 1 (icon), one image.
    put16(0);
    put16(1);
    put16(1);
    // Its entry: 32 x 32, 256 colours, planes 1, 8 bits, 2216 bytes at offset 22.
    bytes.append(char(32)).append(char(32)).append(char(0)).append(char(0));
    put16(1);
    put16(8);
    put32(2216);
    // 22 is the 6-byte directory plus this 16-byte entry.
    put32(22);
    // Image header: 40 bytes, 32 wide, 64 high (picture and mask), 8 bits.
    put32(40);
    put32(32);
    put32(64);
    put16(1);
    put16(8);
    put32(0);
    // 32 x 32 one-byte pixels, then 32 mask rows of 4 bytes.
    put32(1024 + 128);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    for (int colour = 0; colour < 256; ++colour)  // a grey ramp
        put32(quint32(colour * 0x010101));
    for (int pixel = 0; pixel < 32 * 32; ++pixel)
        bytes.append(char(pixel % 256));
    bytes.append(QByteArray(128, '\0'));  // mask: every pixel shown
    // The extra bytes lie beyond the size the entry declares, so the image itself is unchanged.
    return bytes + QByteArray(extra, 'x');
}

}  // namespace pw::test
