// The translators' template over the pages: the texts gathered, written
// twice to the same file, and translated back into the controls.
#include "UiTestKit.h"

#include "app/MultiLang.h"
#include "ui/FormTexts.h"
#include "ui/FrmSource.h"
#include "ui/NavBar.h"
#include "ui/ViewerPage.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace pw::test {

// Each slot builds real page objects, passes them to FormTexts() or TranslateForm(), and checks
// the pairs returned, the language file written or the controls changed. One temporary folder
// serves all slots, so a test that needs a language file calls IndexFile() first to replace what
// an earlier test left there.
class FormTextsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes an index that names test.lng as the current language, then test.lng itself with the
    // given content. Both go to fixed paths, so a second call overwrites the first. The caller
    // hands the returned index path to TMultiLang.
    QString IndexFile(const QByteArray& language)
    {
        const QString index = m_dir.filePath(QStringLiteral("languages/language.ini"));
        WriteFile(index, "[Language]\r\nCurrent=test.lng\r\n");
        WriteFile(m_dir.filePath(QStringLiteral("languages/test.lng")), language);
        return index;
    }
    // A file that cannot be opened reads as an empty array, so a missing language file shows up as
    // a failed contains() in the caller.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void gathersCaptionsJoinedItemsAndHints()
    {
        TfrmSource source;
        const QList<KeyValue> texts = FormTexts(&source);
        // The last text is a combo box gathered as one entry: a bar follows every item, the last
        // one included, so four items give four bars.
        for (const char* text : {"Basic Settings", "File Settings", "Source Folder", "Browse", "Compile",
                                 "Enable Table Of Content", "Default(Recommended)|None|Fastest|Smallest|"})
            QVERIFY2(texts.contains(KeyValue{QString::fromLatin1(text), QString::fromLatin1(text)}), text);
        TfrmLeftBar nav;
        const QList<KeyValue> navTexts = FormTexts(&nav);
        QVERIFY(navTexts.contains(KeyValue{QStringLiteral("Table Of Contents"), QStringLiteral("Table Of Contents")}));
        // Hints follow every caption.
        QCOMPARE(navTexts.last(), (KeyValue{QStringLiteral("Use your own icon for eBook"),
                                            QStringLiteral("Use your own icon for eBook")}));
        // The names become the keys left of the equals sign in the language file, so they must
        // carry no blank at either end.
        for (const KeyValue& text : texts)
            QVERIFY2(!text.name.startsWith(u' ') && !text.name.endsWith(u' '), qPrintable(text.name));
    }

    void saveTextsWritesTheTemplateAndIsStable()
    {
        const QString index = IndexFile({});
        TfrmSource source;
        TfrmViewer viewer;
        QByteArray first;
        for (int run = 0; run < 2; ++run) {
            // A new object for each pass, so the second pass starts from the file the first one
            // wrote and must reproduce it byte for byte.
            TMultiLang lang(index, DefaultMessages());
            lang.SaveTexts(FormTexts(&source) + FormTexts(&viewer));
            const QByteArray written = Read(m_dir.filePath(QStringLiteral("languages/test.lng")));
            // The newlines on both sides pin a whole line. They also require a bare line feed at
            // its end, since a carriage return before it would break the match.
            QVERIFY(written.contains("\nFile Settings=File Settings\n"));
            QVERIFY(written.contains("\nWindow Position=Window Position\n"));
            QVERIFY(written.indexOf("Viewer Title=") < written.indexOf("\nInitializing...=Initializing...\n"));
            if (run == 0)
                first = written;
            else
                QCOMPARE(written, first);
        }
    }

    void translateReplacesCaptionsItemsAndHints()
    {
        // The joined item text is itself a key, and its translation has the same shape: four
        // items, each closed by a bar.
        const QString index = IndexFile(
            "[Language]\r\nFile Settings=Dateien\r\n"
            "Default(Recommended)|None|Fastest|Smallest|=Standard|Keine|Schnell|Klein|\r\n"
            "Create a new eBook=Neues Buch\r\n");
        TMultiLang lang(index);
        TfrmSource source;
        TranslateForm(&source, lang);
        QCOMPARE(source.findChild<QGroupBox*>(QStringLiteral("grpSource"))->title(), QStringLiteral("Dateien"));
        auto* levels = source.findChild<QComboBox*>(QStringLiteral("cboCompress"));
        QCOMPARE(levels->count(), 4);
        QCOMPARE(levels->itemText(3), QStringLiteral("Klein"));
        // Replacing the items must not lose the selection, which stays on the first entry.
        QCOMPARE(levels->currentIndex(), 0);
        TfrmLeftBar nav;
        TranslateForm(&nav, lang);
        QCOMPARE(nav.findChild<QLabel*>(QStringLiteral("lbltkBasic"))->toolTip(), QStringLiteral("Neues Buch"));
        // The language file has the hint of this label but not its caption, so the caption keeps
        // its English text.
        QCOMPARE(nav.findChild<QLabel*>(QStringLiteral("lbltkBasic"))->text(), QStringLiteral("Basic eBook"));
    }
};

PW_UI_TEST(FormTextsTest)

}  // namespace pw::test

#include "FormTextsTest.moc"
