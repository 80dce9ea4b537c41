// The language files: lookups, the language list, the current language and
// the translators' template.
#include "Error.h"
#include "app/Messages.h"
#include "app/MultiLang.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// A "languages" folder with an index naming "german.ini" and that file.
class LanguageFolder : public ::testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test body, so no test runs on a folder that
    // could not be made.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        // The index uses CRLF line ends, which the rewrite in a later test turns into LF. It lists
        // english.ini, but no such file is written.
        Write(QStringLiteral("language.ini"),
              "[Language]\r\nCurrent=german.ini\r\n\r\n[list]\r\nEnglish=english.ini\r\nDeutsch=german.ini\r\n");
        Write(QStringLiteral("german.ini"), "[Language]\r\nNotice=Hinweis\r\nSave=Speichern\r\nEmpty=\r\n");
    }
    QString Path(const QString& name) const { return m_temp.filePath(name); }
    QString Index() const { return Path(QStringLiteral("language.ini")); }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        // WriteOnly alone truncates, so a test can call Write again to replace a file from SetUp
        // completely.
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Content(const QString& name) const
    {
        QFile file(Path(name));
        // A missing file and an empty one look the same to the caller.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The folder goes away with the fixture, and gtest builds a new fixture for each test, so
    // rewritten files do not leak between tests.
    QTemporaryDir m_temp;
};

}  // namespace

TEST_F(LanguageFolder, GetMsgTranslatesTheKeysTextOrAnswersTheKey)
{
    // A lookup has two steps: the key is turned into its built-in text, then that text is looked
    // up in the current language file. For "NOTE" that is "Notice", then "Hinweis". A miss in the
    // first step uses the key itself as the text, and a miss in the second returns the key.
    const TMultiLang lang(Index(), DefaultMessages());
    struct Case {
        const char* key;
        const char* answer;
    };
    const Case cases[] = {
        {"NOTE", "Hinweis"},  // key table text "Notice" translated
        {"Save", "Speichern"},  // not in the key table: the key is the text
        {" Save\t", "Speichern"},  // text trimmed before the lookup
        {"bkPassCancel", "bkPassCancel"},  // "Cancel" untranslated: the key unchanged
        {"Empty", ""},  // an empty translation is still a translation
    };
    for (const Case& c : cases)
        EXPECT_EQ(lang.GetMsg(QString::fromUtf8(c.key)), QString::fromUtf8(c.answer)) << c.key;
}

TEST_F(LanguageFolder, ListsLanguagesAndSwitchesTheCurrentOne)
{
    TMultiLang lang(Index());
    EXPECT_EQ(lang.GetLanguageList(),
              (QStringList{QStringLiteral("English=english.ini"), QStringLiteral("Deutsch=german.ini")}));
    EXPECT_EQ(lang.GetCurrentLanguage(), QStringLiteral("german.ini"));

    // Just the file name of the given path is kept, since the index names its language files
    // without a folder.
    lang.SetCurrentLanguage(QStringLiteral("/elsewhere/english.ini"));
    EXPECT_EQ(lang.GetCurrentLanguage(), QStringLiteral("english.ini"));
    EXPECT_EQ(lang.GetMsg(QStringLiteral("Notice")), QStringLiteral("Hinweis"));  // not reloaded
    // Setting the language rewrites the index at once. Apart from the Current value the entries
    // and their order stay, but line ends become LF and a blank line follows each section.
    EXPECT_EQ(Content(QStringLiteral("language.ini")),
              QByteArray("[Language]\nCurrent=english.ini\n\n[list]\nEnglish=english.ini\nDeutsch=german.ini\n\n"));
    // A new object reads the index from disk, which shows that the choice outlives the object that
    // made it.
    EXPECT_EQ(TMultiLang(Index()).GetCurrentLanguage(), QStringLiteral("english.ini"));
}

TEST_F(LanguageFolder, MissingFilesReadAsEmpty)
{
    // Not even the folder "none" exists, yet construction must succeed and leave the list, the
    // current language and the translations empty.
    const TMultiLang lang(Path(QStringLiteral("none/language.ini")), DefaultMessages());
    EXPECT_TRUE(lang.GetLanguageList().isEmpty());
    EXPECT_EQ(lang.GetCurrentLanguage(), QString());
    // "note" has the built-in text "Notice", but without a translation the answer is the key and
    // not that text.
    EXPECT_EQ(lang.GetMsg(QStringLiteral("note")), QStringLiteral("note"));
}

TEST_F(LanguageFolder, SaveTextsPutsFormTextsBeforeMessagesAndIsRepeatable)
{
    // Starts from a file with one translated entry, to show below that SaveTexts replaces
    // "Speichern" with the text "Save".
    Write(QStringLiteral("german.ini"), "[Language]\nSave=Speichern\n");
    const QList<KeyValue> formTexts = {
        {QStringLiteral("Save"), QStringLiteral("Save")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("Start a new book"), QStringLiteral(" Start a new book ")},
        {QStringLiteral("two\r\nlines"), QStringLiteral("two\r\nlines")},  // cannot be an INI entry
    };
    TMultiLang(Index(), DefaultMessages()).SaveTexts(formTexts);
    const QByteArray first = Content(QStringLiteral("german.ini"));

    const QStringList lines = QString::fromUtf8(first).split(u'\n');
    // Form texts are written as given, with the empty pair as a bare "=" and the blanks around a
    // value kept. The messages follow, with the text as both name and value: "MSG_PAGE_TOC=TOC"
    // becomes "TOC=TOC".
    EXPECT_EQ(lines.mid(0, 5),
              (QStringList{"[Language]", "Save=Save", "=", "Start a new book= Start a new book ", "TOC=TOC"}));
    // 35 messages with 3 texts twice and 50 of the viewer; the empty line
    // and the rest.
    EXPECT_EQ(lines.size(), 1 + 3 + 32 + 50 + 2);
    EXPECT_EQ(lines[5], QStringLiteral("Bookmark=Bookmark"));
    EXPECT_EQ(lines[35], QStringLiteral("Icon file larger than 2048 bytes is not supported.="
                                        "Icon file larger than 2048 bytes is not supported."));
    // The text with a line break is left out whole, without an error and without a stray half
    // line.
    EXPECT_FALSE(first.contains("two"));

    // The second run starts from the first run's output, so equal bytes mean that entries are
    // replaced and not appended.
    TMultiLang(Index(), DefaultMessages()).SaveTexts(formTexts);
    EXPECT_EQ(Content(QStringLiteral("german.ini")), first);
}

TEST_F(LanguageFolder, SaveTextsWithoutCurrentLanguageFails)
{
    // Without a Current entry there is no file name to write to, so SaveTexts must throw even when
    // no form texts are passed.
    Write(QStringLiteral("language.ini"), "[list]\nEnglish=english.ini\n");
    TMultiLang lang(Index(), DefaultMessages());
    EXPECT_THROW(lang.SaveTexts({}), Error);
}
