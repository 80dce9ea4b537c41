// Legacy XML projects: the path lookup, the typed readers, recognition,
// conversion into the current records, and opening either project form.
#include "Error.h"
#include "container/SettingsImage.h"
#include "project/LegacyData.h"
#include "project/OpenProject.h"
#include "project/ProjectFile.h"
#include "project/VersionConverter.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// Every setting the conversion reads, with values that differ from a new
// project's. Line breaks are CR LF, as legacy XML projects have them.
const QByteArray CompleteDocument =
    "<ebook>\r\n"
    " <user_settings>\r\n"
    "  <about>\r\n"
    "   <author>Zo\xC3\xAB Author</author>\r\n"
    "   <web_page>http://books.example/</web_page>\r\n"
    "   <email>zoe@books.example</email>\r\n"
    "   <copy_right>(c) 2006</copy_right>\r\n"
    "   <misc>Line one\r\n\xE7\xAC\xAC\xE4\xBA\x8C\xE8\xA1\x8C</misc>\r\n"
    "   <make_time>38765,5</make_time>\r\n"
    "  </about>\r\n"
    "  <ebookid>{0f8fad5b-d9cb-469f-a165-70867728950e}</ebookid>\r\n"
    "  <home_dir>/home/zoe/site/</home_dir>\r\n"
    "  <home_page>index.html</home_page>\r\n"
    "  <output_dir>/home/zoe/book.exe</output_dir>\r\n"
    "  <compresstype>259</compresstype>\r\n"
    "  <skin>\r\n"
    "   <title>My Book</title>\r\n"
    "   <icon></icon>\r\n"
    "   <splash>/home/zoe/splash.jpg</splash>\r\n"
    "   <windowstyle>center</windowstyle>\r\n"
    "   <width>640</width>\r\n"
    "   <height>480</height>\r\n"
    "   <left>10</left>\r\n"
    "   <top>-20</top>\r\n"
    "  </skin>\r\n"
    " </user_settings>\r\n"
    " <security>\r\n"
    "  <global>\r\n"
    "   <print_allow>true</print_allow>\r\n"
    "   <copy_allow>yes</copy_allow>\r\n"
    "   <source_access> TRUE </source_access>\r\n"
    "  </global>\r\n"
    " </security>\r\n"
    "</ebook>\r\n";

// The complete document with the text of one element replaced.
QByteArray WithElement(const QByteArray& name, const QByteArray& text)
{
    // Works on a copy, so CompleteDocument stays the same for every case. The name must occur in
    // it as a plain tag without attributes.
    QByteArray document = CompleteDocument;
    // The 2 stands for the angle brackets: for "title" the text begins 5 + 2 = 7 bytes after the
    // tag does.
    const qsizetype open = document.indexOf("<" + name + ">") + name.size() + 2;
    const qsizetype close = document.indexOf("</" + name + ">", open);
    // The text goes in unescaped, so a caller can pass markup or an entity reference as well as
    // plain words. An empty text leaves the element in place with no content.
    return document.replace(open, close - open, text);
}

// Malformed text already throws here, while a missing setting throws only when its reader is
// called on the returned document.
t_eb_data_control Loaded(const QByteArray& text)
{
    t_eb_data_control document;
    document.LoadFromText(text);
    return document;
}

// Runs the whole conversion on text in memory, from recognition to the filled records. Convert
// returns no value when the text is not recognised as legacy, which is a different outcome from
// the Error thrown for a legacy document with bad content.
TeBookSet2 Converted(const QByteArray& text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    std::optional<TeBookSet2> settings = TemVerConverter::Convert(buffer);
    // A logic_error is not caught by the handlers for Error in the tests, so an unrecognised
    // document cannot pass for an expected conversion failure.
    if (!settings)
        throw std::logic_error("not taken for a legacy document");
    return *settings;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure too, since a truncated project would make the tests fail
    // for the wrong reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the test file");
    return path;
}

// Sets a locale for the test's lifetime.
class DefaultLocale {
public:
    // Members are initialised before this body runs, so m_old has already taken the previous
    // default when the new one is set.
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_old); }

private:
    // A default-constructed QLocale is a copy of the current default locale, which is what the
    // destructor puts back.
    QLocale m_old;
};

}  // namespace

// The expected records are filled through their setters and compared as raw bytes, so a field the
// conversion sets without reason shows up as well as one it misses.
TEST(LegacyConversion, CompleteDocumentFillsEveryFieldAndNothingElse)
{
    TeBookSet2 expected;
    expected.AboutInfo.SetAuthor(QStringLiteral("Zoë Author"));
    expected.AboutInfo.SetBookId("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    expected.AboutInfo.SetHomePage("http://books.example/");
    expected.AboutInfo.SetEMail("zoe@books.example");
    expected.AboutInfo.SetCopyright("(c) 2006");
    expected.AboutInfo.SetMisc(QStringLiteral("Line one\n第二行"));  // the parser's line end
    // The document has 38765,5: day 38765 counted from 30 December 1899 is 17 February 2006, and
    // the half day is noon.
    expected.AboutInfo.SetBuildTime(QDateTime(QDate(2006, 2, 17), QTime(12, 0)));
    expected.SourceInfo.SetSourceFolder("/home/zoe/site/");
    expected.SourceInfo.SetStartFile("index.html");
    expected.SourceInfo.SetOutputFile("/home/zoe/book.exe");
    // 259 is 256 + 3, so the low byte leaves level 3.
    expected.SourceInfo.SetCompressLevel(3);  // 259 keeps its lowest 8 bits
    expected.ViewerOption.SetTitle("My Book");
    expected.ViewerOption.SetSplashFile("/home/zoe/splash.jpg");
    expected.ViewerOption.SetPosX(10);
    expected.ViewerOption.SetPosY(-20);
    expected.ViewerOption.SetWinHeight(480);
    expected.ViewerOption.SetWinWidth(640);
    expected.ViewerOption.SetScreenCenter(true);
    // The icon element is present but empty, and that turns the icon off; the path itself has
    // nothing to set.
    expected.ViewerOption.SetNoIcon(true);
    // copy_allow holds "yes", which is not the word true, so no byte is set for it, whereas " TRUE
    // " for source_access counts. The explicit length keeps the zero bytes.
    expected.MenuOption.Assign(QByteArray("\0\1\0\1", 4), "MenuOption");  // print and view source; byte 0 is 0

    const TeBookSet2 settings = Converted(CompleteDocument);
    EXPECT_EQ(settings.SourceInfo.Bytes(), expected.SourceInfo.Bytes());
    EXPECT_EQ(settings.AboutInfo.Bytes(), expected.AboutInfo.Bytes());
    EXPECT_EQ(settings.ViewerOption.Bytes(), expected.ViewerOption.Bytes());
    EXPECT_EQ(settings.MenuOption.Bytes(), expected.MenuOption.Bytes());
    // The legacy document has no settings for this record, so it must stay all zero, and both
    // trees must stay empty.
    EXPECT_EQ(settings.Global.Bytes(), QByteArray(16, '\0'));
    EXPECT_TRUE(settings.SourceTree.isEmpty());
    EXPECT_TRUE(settings.TocTree.isEmpty());
    EXPECT_DOUBLE_EQ(ToDays(settings.AboutInfo.BuildTime()), 38765.5);
}

// Unlike the true/false switches, the window style is compared with its case: "Max" and "CENTER"
// select nothing and leave both flags off, just as an empty or unknown word does.
TEST(LegacyConversion, WindowStyleMatchesOnlyTheExactLowerCaseWords)
{
    struct Case {
        QByteArray style;
        bool fullScreen;
        bool center;
    };
    const Case cases[] = {
        {"max", true, false},     {"center", false, true}, {"Max", false, false},
        {"CENTER", false, false}, {"", false, false},      {"normal", false, false},
    };
    for (const Case& c : cases) {
        const TViewerOption viewer = Converted(WithElement("windowstyle", c.style)).ViewerOption;
        EXPECT_EQ(viewer.FullScreen(), c.fullScreen) << c.style.constData();
        EXPECT_EQ(viewer.ScreenCenter(), c.center) << c.style.constData();
        // A style that selects neither flag must not fall back to the default size or position,
        // because the document gives its own width, height, left and top.
        EXPECT_FALSE(viewer.DefaultSize() || viewer.DefaultPos());
    }
}

TEST(LegacyConversion, EmptyTitleSwitchesTheTitleOff)
{
    // The complete document has a title, so this first check shows that the flag really depends on
    // the text.
    EXPECT_FALSE(Converted(CompleteDocument).ViewerOption.NoTitle());
    const TViewerOption untitled = Converted(WithElement("title", "")).ViewerOption;
    EXPECT_TRUE(untitled.NoTitle());
    EXPECT_EQ(untitled.Title(), QString());
}

// Misc was once read by widening each byte into a code unit, which broke
// every non-Latin text; it is read as Unicode text now.
TEST(LegacyConversion, LongMiscKeepsItsFirst5119CharactersUnbroken)
{
    // The limit counts characters, not bytes. The text has 6000 characters in 9000 UTF-8 bytes,
    // and the first 5119 characters are all 3000 Cyrillic letters and 2119 of the x's; a cut after
    // 5119 bytes would fall inside a two-byte letter.
    const QString misc = QString(3000, QChar(u'ж')) + QString(3000, QChar(u'x'));
    const TAboutInfo about = Converted(WithElement("misc", misc.toUtf8())).AboutInfo;
    EXPECT_EQ(about.Misc(), misc.left(5119));
}

TEST(LegacyConversion, BuildTimeIgnoresTheUsersDecimalMark)
{
    // German writes the decimal mark as a comma, so a reader following the default locale would
    // treat the two spellings differently. The object must live through the loop, because its
    // destructor restores the old locale.
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    for (const QByteArray& text : {QByteArray("38765,5"), QByteArray("38765.5")}) {
        const TAboutInfo about = Converted(WithElement("make_time", text)).AboutInfo;
        EXPECT_DOUBLE_EQ(ToDays(about.BuildTime()), 38765.5) << text.constData();
    }
}

// One bad value makes the whole conversion throw instead of giving half-filled settings. The
// message must help to find the cause: it quotes the wrong text, says what kind of number was
// expected, or gives the dotted path of the missing setting.
TEST(LegacyConversion, BadNumbersAndMissingSettingsFailTheWholeConversion)
{
    struct Case {
        QByteArray document;
        const char* messagePart;
    };
    // 99999999999 does not fit in 32 bits, so it is refused and not cut down to its low byte as
    // 259 is. Replacing "security>" changes the opening and closing tags together, so the text
    // stays well-formed and only the exact-name lookup fails.
    const Case cases[] = {
        {WithElement("width", "wide"), "\"wide\""},
        {WithElement("left", ""), "not a whole number"},
        {WithElement("compresstype", "99999999999"), "not a whole number"},
        {WithElement("make_time", "yesterday"), "\"yesterday\""},
        {WithElement("make_time", "1.2.3"), "not a day count"},
        {WithElement("make_time", "9999999"), "not a day count"},  // beyond the year 9999
        {QByteArray(CompleteDocument).replace("<top>-20</top>", ""), "user_settings.skin.top"},
        {QByteArray(CompleteDocument).replace("security>", "Security>"), "security.global.print_allow"},
    };
    for (const Case& c : cases) {
        try {
            Converted(c.document);
            // Reached only if the conversion did not throw. ADD_FAILURE does not end the test, so
            // the remaining cases still run.
            ADD_FAILURE() << "converted: " << c.messagePart;
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.messagePart))) << error.what();
        }
    }
}

// A path is followed through the first node that matches each name, with no return to later
// siblings. The email in the second about element is therefore missing as far as ReadEmail is
// concerned, and the differently cased User_Settings is no match for user_settings.
TEST(LegacyReaders, OnlyTheFirstNodeOfEachNameIsFollowedWithExactNames)
{
    const t_eb_data_control document = Loaded(
        "<ebook><user_settings>"
        "<about><author>First</author>loose<author>Second</author></about>"
        "<about><email>never reached</email></about>"
        "<skin><width>640</width></skin>"
        "<User_Settings><about><copy_right>other case</copy_right></about></User_Settings>"
        "</user_settings></ebook>");
    EXPECT_EQ(document.ReadAuthor(), "First");
    EXPECT_EQ(document.ReadSkinWidth(), 640);
    EXPECT_THROW(document.ReadEmail(), Error);
    // The skin element exists but has no height; a missing number is an error, not zero.
    EXPECT_THROW(document.ReadSkinHeight(), Error);
    EXPECT_THROW(document.ReadCopyRight(), Error);

    TDXMLInfo info;
    info.LoadFromText("<ebook><about><author>A</author>loose<author>B</author></about></ebook>");
    // The path starts below the root, so "ebook" is not part of it. GetValues takes the parent of
    // the named node and lists the value of each of its children, loose text included, but gives
    // an empty list when the name itself is not found.
    EXPECT_EQ(info.GetValues("about.author"), QStringList({"A", "loose", "B"}));
    EXPECT_EQ(info.GetValues("about.Author"), QStringList());
    EXPECT_EQ(info.GetValues(""), QStringList());
}

// Only the first child counts, and its own text is taken. A comment in front therefore supplies
// "note" and hides the text after it, while a leading b element has no text of its own and gives
// an empty value, although "bold" is inside it and "text" follows.
TEST(LegacyReaders, ValueIsTheFirstChildsTextWhateverItsKind)
{
    struct Case {
        QByteArray element;
        QString value;
    };
    const Case cases[] = {
        {"<author/>", ""},
        {"<author></author>", ""},
        {"<author>   </author>", ""},  // white space alone is dropped
        {"<author><![CDATA[<b>&x]]></author>", "<b>&x"},
        {"<author>a &amp; b &#x4E2D;</author>", QStringLiteral("a & b 中")},
        {"<author><!--note-->text</author>", "note"},
        {"<author><b>bold</b>text</author>", ""},
    };
    for (const Case& c : cases) {
        const t_eb_data_control document = Loaded("<ebook><user_settings><about>" + c.element
                                                  + "</about></user_settings></ebook>");
        EXPECT_EQ(document.ReadAuthor(), c.value) << c.element.constData();
    }
}

// White space around the word and its case are ignored, but the rest must match in full. Anything
// else, including "1" and an empty element, reads as false without an error, so a misspelt
// permission stays off.
TEST(LegacyReaders, SwitchIsTrueOnlyForTheWordTrue)
{
    struct Case {
        QByteArray text;
        bool value;
    };
    const Case cases[] = {
        {"true", true}, {" TRUE ", true}, {"\tTrue\r\n", true}, {"yes", false},
        {"1", false},   {"", false},      {"true!", false},
    };
    for (const Case& c : cases) {
        const t_eb_data_control document = Loaded(WithElement("print_allow", c.text));
        EXPECT_EQ(document.ReadPrintAllow(), c.value) << c.text.constData();
    }
}

// The root element must be the very first thing in the text. Each expression covers both loading
// and reading, so the test does not depend on which of the two throws.
TEST(LegacyReaders, NothingBeforeTheRootIsAllowed)
{
    EXPECT_THROW(Loaded("<?xml version=\"1.0\"?>" + CompleteDocument).ReadAuthor(), Error);
    EXPECT_THROW(Loaded("<!-- settings -->" + CompleteDocument).ReadAuthor(), Error);
}

// The cases are an empty text, text without markup, an unclosed element, a second root and control
// characters. The last one needs its length of 10, 7 for the tag and 3 for the rest, because it
// contains a zero byte.
TEST(LegacyReaders, MalformedTextIsRefusedWithTheParsersReason)
{
    const QByteArray cases[] = {
        "",
        "not xml at all",
        "<ebook><user_settings></ebook>",
        "<ebook/><second/>",
        QByteArray("<ebook>\0\x01\x02", 10),
    };
    for (const QByteArray& text : cases)
        EXPECT_THROW(Loaded(text), Error) << text.constData();
}

// Entity definitions never get in, so neither an expansion bomb nor a file
// named by an external entity can be reached.
TEST(LegacyReaders, DocumentTypeDeclarationsAreRefused)
{
    QTemporaryDir dir;
    // The file really exists, so a parser that followed the external entity would get its text and
    // not merely fail to open it.
    const QString secret = WriteFile(dir, "secret.txt", "SECRET-MARKER");
    // Each level repeats the one below ten times, so lol3 stands for 10 x 10 x 10 = 1000 copies of
    // "lol", or 3000 characters: enough to show expansion, yet small enough to do no harm to the
    // test run.
    const QByteArray laughs =
        "<!DOCTYPE ebook [<!ENTITY lol \"lol\">"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        "<ebook><user_settings><about><author>&lol3;</author></about></user_settings></ebook>";
    const QByteArray external =
        "<!DOCTYPE ebook [<!ENTITY x SYSTEM \"file://" + secret.toUtf8()
        + "\">]><ebook><user_settings><about><author>&x;</author></about></user_settings></ebook>";
    for (const QByteArray& text : {laughs, external}) {
        try {
            Loaded(text);
            ADD_FAILURE() << "accepted: " << text.constData();
        } catch (const Error& error) {
            // The wording is checked because another parse error would also be an Error, without
            // showing that the declaration was the reason.
            EXPECT_TRUE(error.message().contains("document type")) << error.what();
        }
    }
    // A declaration after the root's opening is a parse error.
    EXPECT_THROW(Loaded("<ebook><!DOCTYPE ebook [<!ENTITY x SYSTEM \"file://" + secret.toUtf8() + "\">]></ebook>"),
                 Error);
    // Without a declaration an entity reference stays the plain text it is.
    EXPECT_EQ(Loaded(WithElement("author", "&x;")).ReadAuthor(), "&x;");
}

// The rule is a first byte of at least 5 followed by the exact letters "ebook". The character "<"
// has the value 60, so an XML root passes the same check as a length byte does. Whatever does not
// fit is reported as the current version, so that answer alone does not prove the file is a valid
// project.
TEST(LegacyRecognition, DetectVersionLooksAtTheRootOpeningInTheFirst20Bytes)
{
    // Brings each head to at least 20 bytes, since a shorter input throws before any version is
    // decided.
    const QByteArray padding(20, ' ');
    struct Case {
        QByteArray head;
        int version;
    };
    const Case cases[] = {
        {"<ebook>", TemVerConverter::LegacyVersion},
        {"<ebookx>", TemVerConverter::LegacyVersion},
        {"\x05"
         "ebook",
         TemVerConverter::LegacyVersion},  // any length byte from 5
        {"\x04"
         "ebook",
         TemVerConverter::CurrentVersion},  // too short a length
        {"<Ebook>", TemVerConverter::CurrentVersion},
        {"\xEF\xBB\xBF<ebook>", TemVerConverter::CurrentVersion},  // byte-order mark
        {" <ebook>", TemVerConverter::CurrentVersion},
        {"<?xml version=\"1.0\"?><ebook>", TemVerConverter::CurrentVersion},
        {QByteArray(20, '\0'), TemVerConverter::CurrentVersion},
    };
    for (const Case& c : cases) {
        QBuffer buffer;
        buffer.setData(c.head + padding);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(TemVerConverter::DetectVersion(buffer), c.version) << c.head.toHex().constData();
        // Detection consumes its 20 bytes, so a caller who goes on to read the document must first
        // move back to the start.
        EXPECT_EQ(buffer.pos(), 20);
    }
    // The limit is strict: 19 bytes are still too few, and even a complete "<ebook/>" of 8 bytes
    // is refused.
    for (const QByteArray& shortFile : {QByteArray(), QByteArray("<ebook/>"), QByteArray(19, 'x')}) {
        QBuffer buffer;
        buffer.setData(shortFile);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_THROW(TemVerConverter::DetectVersion(buffer), Error) << shortFile.size();
    }
}

// Provides project files of both kinds in a folder of its own. Write stores given bytes as they
// are, and SaveProject produces a current project through the real saving code. Both return the
// path to open.
class OpenProjectFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Write(const QByteArray& bytes) { return WriteFile(m_dir, "project.ebp", bytes); }
    QString SaveProject(const QString& sourceFolder)
    {
        TeBookSet2 settings;
        settings.SourceInfo.SetSourceFolder(sourceFolder);
        // A recognisable value that a legacy conversion would leave empty, so finding it again
        // shows the file was read as a current project.
        settings.SourceTree = "tree stream";
        const QString path = m_dir.filePath("saved.ebp");
        SaveProjectToFile(path, settings);
        return path;
    }

    QTemporaryDir m_dir;
};

// WasLegacy tells the caller that the settings were converted and did not come from a current
// project file.
TEST_F(OpenProjectFile, LegacyDocumentIsConvertedWithEmptyTrees)
{
    const OpenedProject opened = OpenProjectSettings(Write(CompleteDocument));
    EXPECT_TRUE(opened.WasLegacy);
    EXPECT_EQ(opened.Settings.AboutInfo.Author(), QStringLiteral("Zoë Author"));
    EXPECT_TRUE(opened.Settings.SourceTree.isEmpty());
}

// A converted project may keep a relative source folder such as "ebook/site";
// saved again, its first bytes read like the legacy root's opening. The
// 60-character folder even gives the length byte "<".
TEST_F(OpenProjectFile, CurrentProjectWhoseFolderBeginsWithEbookReopens)
{
    // The lengths are 5, 10 and 5 + 55 = 60: the smallest length byte that detection accepts, an
    // ordinary one, and the one equal to "<", which makes the file begin with exactly "<ebook".
    // DetectVersion takes all three for legacy, so opening cannot rest on its answer alone.
    const QString folders[] = {"ebook", "ebook/site", "ebook" + QString(55, u'x')};
    for (const QString& folder : folders) {
        const OpenedProject opened = OpenProjectSettings(SaveProject(folder));
        EXPECT_FALSE(opened.WasLegacy);
        EXPECT_EQ(opened.Settings.SourceInfo.SourceFolder(), folder);
        EXPECT_EQ(opened.Settings.SourceTree, "tree stream");
    }
}

// The expected message shows which way each file was taken. Those starting with "<ebook" fail with
// the reason from the legacy side, while a different root or a leading XML declaration is treated
// as a current project and fails as a container.
TEST_F(OpenProjectFile, UnreadableFilesFailWithTheirReason)
{
    struct Case {
        QByteArray bytes;
        const char* messagePart;
    };
    // The email element is emptied first so that the fixed text "<email></email>" can then be
    // removed, leaving a well-formed document that lacks this one setting.
    const Case cases[] = {
        {"<ebook/>", "shorter than 20 bytes"},
        {"<ebook>" + QByteArray(30, '\x01'), "not well-formed"},
        {WithElement("email", "").replace("<email></email>", ""), "user_settings.about.email"},
        {"<book><user_settings/></book>                  ", "container"},
        {"<?xml version=\"1.0\"?>" + CompleteDocument, "container"},
    };
    for (const Case& c : cases) {
        const QString path = Write(c.bytes);
        try {
            OpenProjectSettings(path);
            ADD_FAILURE() << "opened: " << c.bytes.constData();
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.messagePart))) << error.what();
            // The path must be in the message as well, because the reason alone does not tell the
            // user which file failed.
            EXPECT_TRUE(error.message().contains(path)) << error.what();
        }
    }
    // A file that does not exist is reported with the same exception type, so callers need only
    // one handler.
    EXPECT_THROW(OpenProjectSettings(m_dir.filePath("missing.ebp")), Error);
}
