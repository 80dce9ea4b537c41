// The viewer style, viewer option and about pages: enabling rules, the icon
// limit and record round trips.
#include "UiTestKit.h"

#include "picture/IconFile.h"
#include "picture/IconPicture.h"
#include "ui/AboutPage.h"
#include "ui/ViewerMenuPage.h"
#include "ui/ViewerPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QTimer>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace pw::test {

// Works the viewer, menu and about pages as a user would, with mouse clicks on the real controls,
// and then reads back what the controls show and what record the page returns. Each test function
// gets a new TfrmViewer from init(), filled with the values of a new project; the menu and about
// pages are made inside the tests that need them. Most round trips compare records through
// Bytes(), so a field lost or altered on the way fails the test even when no control shows it.
class ViewerPagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Holds a page between init() and cleanup(); the helpers below may be called only then.
    std::unique_ptr<TfrmViewer> m_viewer;

    // A missing control ends the program in FindControl, so callers use the result without a null
    // check.
    template <typename T = QWidget>
    T* Control(const char* name) const
    {
        return FindControl<T>(m_viewer.get(), QString::fromLatin1(name));
    }
    bool Enabled(const char* name) const { return Control(name)->isEnabled(); }
    // Taken as an image so that two previews compare by their pixels.
    QImage Preview() const { return Control<QLabel>("imgIcon")->pixmap().toImage(); }
    // Chooses the icon file through "Browse"; answers the warning when one comes.
    QString ChooseIcon(const QString& path)
    {
        QString warning;
        QTimer answer;
        // Keeps ticking, unlike OnNextModal, because one choice can bring two dialogs in turn: the
        // file dialog and then a warning. With no modal window open both casts give null and the
        // tick does nothing.
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && dialog->isVisible()) {
                SelectInFileDialog(dialog, path);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                warning = box->text();
                box->accept();
            }
        });
        answer.start(20);
        // Returns only after the dialogs have closed, so the warning text is complete by then. The
        // timer ends with this function and can't answer a later dialog.
        QTest::mouseClick(Control<QPushButton>("btnIcon"), Qt::LeftButton);
        return warning;
    }

private slots:
    void init()
    {
        m_viewer = std::make_unique<TfrmViewer>();
        m_viewer->show();
        m_viewer->FormShow();
        m_viewer->SetViewerOption(TViewerOption::NewProject());
        // Gives every test the default picture to start from, so a Preview() taken before any
        // choice can serve as the reference.
        m_viewer->RestoreDefaultIcon();
    }
    void cleanup() { m_viewer.reset(); }

    void newProjectShowsItsValuesDisabled()
    {
        for (const auto& [name, value] : {std::pair{"edtWidth", 800}, {"edtHeight", 600}, {"edtX", 0}, {"edtY", 0}}) {
            QCOMPARE(Control<QSpinBox>(name)->value(), value);
            QVERIFY2(!Enabled(name), name);
        }
        for (const char* name : {"edtTitle", "edtIcon", "btnIcon", "edtSplash", "btnSplash"})
            QVERIFY2(!Enabled(name), name);
        // Disabled fields must still give their values back: an untouched page returns the record
        // it was given.
        QCOMPARE(m_viewer->GetViewerOption().Bytes(), TViewerOption::NewProject().Bytes());
    }

    void fullScreenDisablesTheWholePositionGroup()
    {
        // The point lies near the left edge, on the button or its label. The middle of a wide
        // radio button may be empty space that does not react to a click.
        QTest::mouseClick(Control<QRadioButton>("rdoCustomizeSize"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(Enabled("edtWidth") && Enabled("edtHeight"));
        QTest::mouseClick(Control<QRadioButton>("rdoFullScreen"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!Enabled("edtWidth") && !Enabled("edtHeight"));
        // Direct children are enough, since disabling a widget also disables what it contains.
        for (QWidget* control : Control<QGroupBox>("grpPos")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QTest::mouseClick(Control<QRadioButton>("rdoDefaultSize"), Qt::LeftButton, {}, QPoint(5, 5));
        // Leaving full screen frees the group, but the coordinates stay locked until
        // rdoCustomizePos is chosen.
        QVERIFY(Enabled("rdoDefaultPos") && Enabled("rdoCustomizePos") && Enabled("lblX"));
        QVERIFY(!Enabled("edtX") && !Enabled("edtY"));
        QTest::mouseClick(Control<QRadioButton>("rdoCustomizePos"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(Enabled("edtX") && Enabled("edtY"));
        QTest::mouseClick(Control<QRadioButton>("rdoScreenCenter"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!Enabled("edtX") && !Enabled("edtY"));
    }

    void switchesEnableTheirFields()
    {
        QTest::mouseClick(Control<QCheckBox>("chkTitle"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(Enabled("edtTitle"));
        QTest::mouseClick(Control<QCheckBox>("chkSplash"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(Enabled("edtSplash") && Enabled("btnSplash"));
        const QImage before = Preview();
        QTest::mouseClick(Control<QCheckBox>("chkIcon"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(Enabled("edtIcon") && Enabled("btnIcon"));
        QCOMPARE(Preview(), before);  // no icon chosen yet: the default stays
    }

    void fullScreenRecordsComeBack_data()
    {
        QTest::addColumn<bool>("defaultPos");
        QTest::addColumn<bool>("defaultSize");
        // Both rows set the full screen flag together with a second one, combinations the radio
        // buttons can't show unchanged.
        QTest::addRow("FullScreen + DefaultPos") << true << false;
        QTest::addRow("FullScreen + DefaultSize") << false << true;
    }
    void fullScreenRecordsComeBack()
    {
        QFETCH(bool, defaultPos);
        QFETCH(bool, defaultSize);
        TViewerOption option;
        option.SetFullScreen(true);
        option.SetDefaultPos(defaultPos);
        option.SetDefaultSize(defaultSize);
        option.SetWinWidth(640);
        option.SetWinHeight(480);
        option.SetPosX(10);
        option.SetPosY(20);
        option.SetTitle(QStringLiteral("My Book"));
        option.SetNoIcon(true);
        option.SetNoSplash(true);
        m_viewer->SetViewerOption(option);
        // Size ends as its last flag set; the position as "Default" or "Customize".
        QCOMPARE(Control<QRadioButton>("rdoDefaultSize")->isChecked(), defaultSize);
        // Default size wins over full screen. The first row (size flag false) stays at full
        // screen; the second ends at default size.
        QCOMPARE(Control<QRadioButton>("rdoFullScreen")->isChecked(), !defaultSize);
        QCOMPARE(Control<QRadioButton>("rdoDefaultPos")->isChecked(), defaultPos);
        QCOMPARE(Control<QRadioButton>("rdoCustomizePos")->isChecked(), !defaultPos);
        // The position group follows the size shown, not the flag in the record: disabled in the
        // first row, enabled in the second.
        QCOMPARE(Enabled("grpPos") && Enabled("rdoDefaultPos"), defaultSize);
        QVERIFY(Enabled("edtTitle"));
        TViewerOption expected = option;
        // The one permitted difference. In the second row the page returns the record with full
        // screen off; the size 640 x 480, the position 10, 20 and the title must survive in both
        // rows, even where their fields are disabled.
        expected.SetFullScreen(!defaultSize);
        QCOMPARE(m_viewer->GetViewerOption().Bytes(), expected.Bytes());
    }

    void anyReadablePictureIsTakenAndOthersRefused()
    {
        const QString fits = m_dir.filePath(QStringLiteral("fits.ico"));
        const QString big = m_dir.filePath(QStringLiteral("big.ico"));
        const QString png = m_dir.filePath(QStringLiteral("picture.png"));
        const QString broken = m_dir.filePath(QStringLiteral("broken.png"));
        WriteFile(fits, IconFileBytes());
        // One byte longer than the 2238 of the other icon, yet expected to be accepted without a
        // warning.
        WriteFile(big, IconFileBytes(1));
        QImage red(48, 48, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(png));
        WriteFile(broken, "not a picture");
        QTest::mouseClick(Control<QCheckBox>("chkIcon"), Qt::LeftButton, {}, QPoint(5, 5));
        // Taken with the box checked but no file chosen, when the default is still shown.
        const QImage standard = Preview();

        QCOMPARE(ChooseIcon(fits), QString());
        QCOMPARE(Control<QLineEdit>("edtIcon")->text(), fits);
        QVERIFY(Preview() != standard);
        QCOMPARE(ChooseIcon(big), QString());
        QCOMPARE(ChooseIcon(png), QString());
        QCOMPARE(Control<QLineEdit>("edtIcon")->text(), png);
        const QImage chosen = Preview();
        // The middle of a 32 x 32 preview, so the 48 x 48 source has to be scaled and not merely
        // kept.
        QCOMPARE(chosen.pixelColor(16, 16), QColor(Qt::red));

        // A refused file must leave both the path and the preview of the last good choice in
        // place.
        QVERIFY(ChooseIcon(broken).contains(QStringLiteral("cannot be read")));
        QCOMPARE(Control<QLineEdit>("edtIcon")->text(), png);
        QCOMPARE(Preview(), chosen);

        QTest::mouseClick(Control<QCheckBox>("chkIcon"), Qt::LeftButton, {}, QPoint(5, 5));
        // Clearing the box shows the default without forgetting the choice: checking it again
        // brings the picture back with no new dialog.
        QCOMPARE(Preview(), standard);
        QTest::mouseClick(Control<QCheckBox>("chkIcon"), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(Preview(), chosen);
    }

    // A picture becomes the viewer's 32 x 32, 256-colour image with its mask;
    // an icon file of the viewer's kind is copied as it is.
    void pictureBecomesTheViewersIconImage()
    {
        const QString png = m_dir.filePath(QStringLiteral("half.png"));
        // Twice the target size, with the colour edge at column 32. Halved, the edge falls exactly
        // on column 16, so no mixed column arises and the mask can be compared exactly.
        QImage half(64, 64, QImage::Format_ARGB32);
        half.fill(Qt::transparent);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x)
                half.setPixelColor(x, y, Qt::blue);
        QVERIFY(half.save(png));
        const QByteArray image = ViewerIconImage(png);
        // 40 bytes of header, 1024 of palette, 1024 of pixels and 128 of mask.
        QCOMPARE(image.size(), 2216);
        // Little-endian fields: 0x28 is the header size 40, 0x20 the width 32, 0x40 the height 64
        // for picture and mask together, then 1 plane and 8 bits.
        QCOMPARE(image.first(16), QByteArray::fromHex("28000000200000004000000001000800"));
        // Rows are stored bottom first, after header and palette. For (3, 3) the row is 31 - 3 =
        // 28, so the offset is 1064 + 28 * 32 + 3 = 1963.
        const auto pixel = [&](int x, int y) { return quint8(image[40 + 1024 + (31 - y) * 32 + x]); };
        // The pixel is an index into the palette of 4-byte entries. Looking the colour up keeps
        // the test independent of the order in which the palette is filled.
        const QByteArray blue = image.mid(40 + 4 * pixel(3, 3), 4);
        QCOMPARE(blue, QByteArray::fromHex("ff000000"));  // blue, green, red, 0
        // The mask, bottom row first: the left half shown, the right half not.
        for (int row = 0; row < 32; ++row)
            QCOMPARE(image.mid(40 + 1024 + 1024 + row * 4, 4), QByteArray::fromHex("0000ffff"));

        const QString icon = m_dir.filePath(QStringLiteral("fits.ico"));
        WriteFile(icon, IconFileBytes());
        QVERIFY(IsViewerIconFile(icon));
        QVERIFY(!IsViewerIconFile(png));
    }

    // A project whose icon has moved or broken still opens, whole.
    void unreadableIconKeepsTheRecordAndShowsTheDefault()
    {
        const QString broken = m_dir.filePath(QStringLiteral("broken.ico"));
        WriteFile(broken, "not an icon");
        const QImage standard = Preview();
        TViewerOption option = TViewerOption::NewProject();
        option.SetNoIcon(false);
        option.SetIconFile(broken);
        option.SetSplashFile(QStringLiteral("later.jpg"));
        m_viewer->SetViewerOption(option);
        QCOMPARE(Preview(), standard);
        // The preview falls back but the record does not: the unreadable path must be returned as
        // given, or saving the project would lose it.
        QCOMPARE(m_viewer->GetViewerOption().Bytes(), option.Bytes());
    }

    void viewerOptionSwitchesRoundTrip_data()
    {
        QTest::addColumn<qint32>("value");
        // The lowest bit is set throughout. The middle rows add the low bit of one higher byte
        // each, which catches switches that are swapped, and the last sets all four together.
        for (qint32 value : {0x00000001, 0x00000101, 0x00010001, 0x01000001, 0x01010101})
            QTest::addRow("%08x", value) << value;
    }
    void viewerOptionSwitchesRoundTrip()
    {
        QFETCH(qint32, value);
        TfrmViewerMenu page;
        page.SetMenuOption(value);
        QCOMPARE(page.GetMenuOption(), value);
    }

    void aboutPageKeepsOtherInformationUpToItsLimit()
    {
        TfrmAbout page;
        page.findChild<QPlainTextEdit*>(QStringLiteral("edtMisc"))->setPlainText(QString(6000, u'm'));
        const TAboutInfo info = page.GetAboutInfo();
        // The limit is applied when the record is filled: of 6000 characters typed, 5119 remain.
        QCOMPARE(info.Misc().size(), 5119);
        TfrmAbout other;
        other.SetAboutInfo(info);
        // A second page shows all 5119, so passing a full record on costs no further character.
        QCOMPARE(other.findChild<QPlainTextEdit*>(QStringLiteral("edtMisc"))->toPlainText(), QString(5119, u'm'));
    }

    void aboutPageKeepsTheTimeOfDay()
    {
        TfrmAbout page;
        TAboutInfo info;
        info.SetAuthor(QStringLiteral("A. Writer"));
        info.SetBookId(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
        // The page has a date field for this value, so the time of day has to be carried beside
        // it. It is set to something other than midnight to make a loss visible.
        info.SetBuildTime(QDateTime(QDate(2024, 5, 6), QTime(13, 45, 30)));
        page.SetAboutInfo(info);
        QCOMPARE(page.GetAboutInfo().Bytes(), info.Bytes());
        page.findChild<QDateEdit*>(QStringLiteral("calBuildTime"))->setDate(QDate(2025, 1, 2));
        // The new date replaces the old one and 13:45:30 stays.
        QCOMPARE(page.GetAboutInfo().BuildTime(), QDateTime(QDate(2025, 1, 2), QTime(13, 45, 30)));
        QVERIFY(page.findChild<QLineEdit*>(QStringLiteral("edteBookId"))->isReadOnly());
    }
};

// The class name given here also serves to run this class alone, since main() compares its
// argument with the end of the full class name.
PW_UI_TEST(ViewerPagesTest)

}  // namespace pw::test

#include "ViewerPagesTest.moc"
