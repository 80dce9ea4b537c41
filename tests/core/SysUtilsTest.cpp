// Path, text-splitting, version and GUID helpers.
#include "Error.h"
#include "base/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// A source folder "Site" holding "Pages/Intro.HTM", on disk.
class SourceFolder : public ::testing::Test {
protected:
    // When an ASSERT fails in here, gtest skips the test body, so no test runs on half a fixture.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(QDir(m_temp.path()).mkpath(QStringLiteral("Site/Pages")));
        QFile page(Path(QStringLiteral("Site/Pages/Intro.HTM")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        // These are the 13 bytes the GetFileSize test expects; they are written out when `page`
        // closes at the end of SetUp.
        page.write("<html></html>");
    }
    // Only joins the texts, so it serves for names that do not exist as well.
    QString Path(const QString& relative) const { return m_temp.filePath(relative); }

    QTemporaryDir m_temp;
};

}  // namespace

TEST_F(SourceFolder, RelativePathGivesLowerCaseEntryNamesWithBackslashes)
{
    const QString page = Path(QStringLiteral("Site/Pages/Intro.HTM"));
    // The answer whenever the root does not apply: the whole path, still in lower case and with
    // backslashes.
    const QString lowerPage = page.toLower().replace(u'/', u'\\');
    struct Case {
        QString root;
        QString expected;
        const char* why;
    };
    // A root counts only if the path starts with it, letter case aside, and it ends where a folder
    // name ends. "Si" stops inside "Site", and "/Pages" is found only further on, so both leave
    // the path whole. A root equal to the file itself takes everything away and leaves an empty
    // text.
    const Case cases[] = {
        {Path(QStringLiteral("Site")), QStringLiteral("pages\\intro.htm"), "existing folder"},
        {Path(QStringLiteral("Site/")), QStringLiteral("pages\\intro.htm"), "folder with trailing slash"},
        {Path(QStringLiteral("SITE")), QStringLiteral("pages\\intro.htm"), "root in other letter case"},
        {Path(QStringLiteral("Gone")), lowerPage, "root that does not occur"},
        {QString(), lowerPage, "empty root"},
        {Path(QStringLiteral("Si")), lowerPage, "root ending inside a folder name"},
        {QStringLiteral("/Pages"), lowerPage, "root occurring only inside the path"},
        {page, QString(), "root that is the file itself"},
        {Path(QStringLiteral("Site/Pages/Intro")), lowerPage, "root that is a prefix of the file name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativePath(page, c.root), c.expected) << c.why;
}

TEST(RelativePath, ResultDoesNotDependOnTheDisk)
{
    EXPECT_EQ(RelativePath(QStringLiteral("/no/such/Site/Images/Logo.GIF"), QStringLiteral("/no/such/Site")),
              QStringLiteral("images\\logo.gif"));
    // The root is nothing but the slash here, and only that slash is taken off.
    EXPECT_EQ(RelativePath(QStringLiteral("/Site/a.htm"), QStringLiteral("/")), QStringLiteral("site\\a.htm"));
}

TEST_F(SourceFolder, AddSlashIfDirectoryOnlyMarksExistingFolders)
{
    const QString folder = Path(QStringLiteral("Site"));
    EXPECT_EQ(AddSlashIfDirectory(folder), folder + u'/');
    // A slash that is already there is not doubled.
    EXPECT_EQ(AddSlashIfDirectory(folder + u'/'), folder + u'/');
    const QString file = Path(QStringLiteral("Site/Pages/Intro.HTM"));
    EXPECT_EQ(AddSlashIfDirectory(file), file);
    const QString missing = Path(QStringLiteral("Missing"));
    EXPECT_EQ(AddSlashIfDirectory(missing), missing);
}

TEST_F(SourceFolder, GetFileSizeAnswersBytesAndRefusesWhatIsNoFile)
{
    EXPECT_EQ(GetFileSize(Path(QStringLiteral("Site/Pages/Intro.HTM"))), 13);
    // Failure comes as an exception, so a missing file cannot be mistaken for an empty one.
    EXPECT_THROW(GetFileSize(Path(QStringLiteral("Missing.htm"))), Error);
    EXPECT_THROW(GetFileSize(Path(QStringLiteral("Site"))), Error);
}

TEST(Explode, SplitsAtDelimitersAndLineBreaks)
{
    struct Case {
        QString text;
        QString delimiter;
        QStringList expected;
    };
    // A delimiter ends a piece rather than standing between two: "a," gives one piece, "a,," two,
    // "," a single empty one and an empty text none. Delimiters match in either letter case. Line
    // breaks split whatever the delimiter is, with \r\n counting once, and a null character ends
    // the text. An empty delimiter splits nothing.
    const Case cases[] = {
        {QStringLiteral("a,,b"), QStringLiteral(","), {"a", "", "b"}},
        {QStringLiteral("a,"), QStringLiteral(","), {"a"}},
        {QStringLiteral("a,,"), QStringLiteral(","), {"a", ""}},
        {QString(), QStringLiteral(","), {}},
        {QStringLiteral(","), QStringLiteral(","), {""}},
        {QStringLiteral("1X2"), QStringLiteral("x"), {"1", "2"}},
        {QStringLiteral("aANDbandc"), QStringLiteral("and"), {"a", "b", "c"}},
        {QStringLiteral("a\r\nb\rc\nd"), QStringLiteral(","), {"a", "b", "c", "d"}},
        {QStringLiteral("a,b"), QString(), {"a,b"}},
        {QStringLiteral("a,b") + QChar(u'\0') + QStringLiteral(",c"), QStringLiteral(","), {"a", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Explode(c.text, c.delimiter), c.expected) << c.text.toStdString();
}

TEST(ParseKeyValues, TrimsNamesAndValuesAndStripsQuotes)
{
    struct Case {
        QString text;
        SQLParserArray expected;
    };
    // Only the first "=" divides name from value, so "c=d=e" gives c and "d=e". A piece without
    // "=" is a value with an empty name. An opening quote that is never closed leaves an empty
    // value, as "a='b" shows.
    const Case cases[] = {
        {QStringLiteral("title = 'My Book' ; x"), {{"title", "My Book"}, {"", "x"}}},
        {QStringLiteral("a='b"), {{"a", ""}}},
        {QStringLiteral("a=\"b\";c=d=e"), {{"a", "b"}, {"c", "d=e"}}},
        {QStringLiteral("a=';"), {{"a", ""}}},
        {QStringLiteral("'"), {{"", ""}}},
        {QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseKeyValues(c.text, QStringLiteral(";")), c.expected) << c.text.toStdString();
}

TEST(VersionToFloat, ReadsAPointWhateverTheLocale)
{
    // A default QLocale copies the current default, which is shared by the whole process. It must
    // be put back at the end, or later tests would run under German rules; a failed EXPECT does
    // not leave the test, so the last line is still reached.
    const QLocale saved;
    // German writes the decimal sign as a comma, so a conversion bound to the locale would not
    // read "2.1" as intended.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(VersionToFloat(QStringLiteral("2.1")), 2.1);
    EXPECT_DOUBLE_EQ(VersionToFloat(QStringLiteral("10")), 10.0);
    EXPECT_THROW(VersionToFloat(QStringLiteral("2,1")), Error);
    EXPECT_THROW(VersionToFloat(QStringLiteral("2.1.3")), Error);
    EXPECT_THROW(VersionToFloat(QString()), Error);
    EXPECT_THROW(VersionToFloat(QStringLiteral("inf")), Error);
    QLocale::setDefault(saved);
}

TEST(NewGuidText, IsLowerCaseRegistryFormAndNew)
{
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    const QString guid = NewGuidText();
    // 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(guid.size(), 38);
    EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
    EXPECT_NE(NewGuidText(), guid);
}

TEST(SmallTexts, TrailingSeparatorsBooleansAndTrimming)
{
    // An empty text gets its backslash too, so the result is never empty.
    EXPECT_EQ(WithTrailingBackslash(QString()), QStringLiteral("\\"));
    EXPECT_EQ(WithTrailingBackslash(QStringLiteral("a\\")), QStringLiteral("a\\"));
    EXPECT_EQ(WithTrailingBackslash(QStringLiteral("a")), QStringLiteral("a\\"));
    EXPECT_TRUE(GetTempDir().endsWith(u'/'));
    EXPECT_EQ(BoolToText(true), QStringLiteral("True"));
    EXPECT_EQ(BoolToText(false), QStringLiteral("False"));
    // Control characters such as \x01 go as well, which QString::trimmed would leave in place.
    EXPECT_EQ(TrimBlanks(QStringLiteral("\t\x01 Save \r\n")), QStringLiteral("Save"));
    EXPECT_EQ(TrimBlanks(QStringLiteral(" \t ")), QString());
}
