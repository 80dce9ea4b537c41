// Fuzz targets for the text documents read from outside: pages, language
// files and legacy XML projects.
#include "TargetBodies.h"
#include "Targets.h"

#include "Error.h"
#include "base/IniFile.h"
#include "container/HostStream.h"
#include "container/SettingsImage.h"
#include "format/BookSearch.h"
#include "format/SearchIndexWriter.h"
#include "format/SearchPartSources.h"
#include "format/SearchTerms.h"
#include "page/HtmlDecoder.h"
#include "page/HtmlTitle.h"
#include "project/VersionConverter.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStringEncoder>

namespace pw::fuzz {

namespace {

// Every setting a legacy XML project has, as such projects hold them.
const QByteArray LegacyProject =
    "<ebook>\r\n"
    " <user_settings>\r\n"
    "  <about>\r\n"
    "   <author>Zo\xC3\xAB</author><web_page>http://books.example/</web_page>\r\n"
    "   <email>zoe@books.example</email><copy_right>(c) 2006</copy_right>\r\n"
    "   <misc>Line one\r\nline two</misc><make_time>38765,5</make_time>\r\n"
    "  </about>\r\n"
    "  <ebookid>{0f8fad5b-d9cb-469f-a165-70867728950e}</ebookid>\r\n"
    "  <home_dir>/home/zoe/site/</home_dir><home_page>index.html</home_page>\r\n"
    "  <output_dir>/home/zoe/book.exe</output_dir><compresstype>259</compresstype>\r\n"
    "  <skin>\r\n"
    "   <title>My Book</title><icon></icon><splash>/home/zoe/splash.jpg</splash>\r\n"
    "   <windowstyle>center</windowstyle><width>640</width><height>480</height>\r\n"
    "   <left>10</left><top>-20</top>\r\n"
    "  </skin>\r\n"
    " </user_settings>\r\n"
    " <security><global>\r\n"
    "  <print_allow>true</print_allow><copy_allow>yes</copy_allow><source_access> TRUE </source_access>\r\n"
    " </global></security>\r\n"
    "</ebook>\r\n";

// The byte order mark goes in front of the text, so the UTF-16 seeds, which declare no charset,
// still show their encoding.
QByteArray Encoded(const char* charset, const QString& text)
{
    QStringEncoder encoder(charset, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// The result is Latin-1, so a title character above U+00FF would turn into a question mark. Seeds
// with such characters are built through Encoded or from raw bytes instead.
QByteArray Page(const char* charsetDeclaration, const QString& title)
{
    return QStringLiteral("<html><head><meta charset=\"%1\"><TITLE>%2</TITLE></head>\n<body>&amp; x</body></html>")
        .arg(QLatin1String(charsetDeclaration), title)
        .toLatin1();
}

}  // namespace

// An Error counts as a proper refusal of bad input. An exception of another kind leaves the
// function and shows up as a failure.
void RunLegacy(QByteArrayView input)
{
    // QBuffer works on a QByteArray it does not own, so the copy is declared before the stream and
    // outlives it.
    QByteArray bytes = input.toByteArray();
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    try {
        TemVerConverter::Convert(stream);
    } catch (const Error&) {}
}

QList<QByteArray> LegacySeeds()
{
    MemoryHost current;
    WriteProjectImage(current, TeBookSet2());
    // One project with its settings filled in, one with an empty settings element, and the image
    // WriteProjectImage makes of a default TeBookSet2, which gives the converter something other
    // than the handwritten XML.
    return {LegacyProject, "<ebook><user_settings></user_settings></ebook>", current.TakeBytes()};
}

void RunHtml(QByteArrayView input)
{
    try {
        // Both calls get the raw bytes, and their results are dropped: the run only asks that they
        // return or throw Error. The title is read only when decoding did not throw.
        DecodeHtmlStream(input);
        ReadHtmlTitle(input);
    } catch (const Error&) {}
}

QList<QByteArray> HtmlSeeds()
{
    const QString title = QStringLiteral("Caf\u00e9 &quot;\u4e2d&quot;");
    // The seeds cover a charset named in a short meta tag, in an http-equiv tag, by a byte order
    // mark, and not at all. The one with two titles needs QByteArrayLiteral, which keeps the zero
    // byte and what follows it; a plain C string would end there.
    QList<QByteArray> seeds = {
        Page("utf-8", QStringLiteral("Plain")),
        QStringLiteral("<title>Caf\u00e9</title>").toUtf8(),
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
        "<title>Caf\xE9 \x93quoted\x94</title></head></html>",
        "<meta charset=\"shift_jis\"><title>\x93\xfa\x96\x7b</title>",
        "<meta charset=\"utf-7\"><title>A+ImIDkQ.</title>",
        QByteArrayLiteral("<html><title>first</title><title>second</title>\0<title>after zero</title>"),
        Encoded("UTF-16LE", QStringLiteral("<title>") + title + QStringLiteral("</title>")),
        Encoded("UTF-16BE", QStringLiteral("<title>") + title + QStringLiteral("</title>")),
    };
    return seeds;
}

// Finds section headers with its own pattern, independent of IniFile, then asks IniFile for each
// section's lines and reads every listed name back.
void RunIni(QByteArrayView input)
{
    const IniFile ini(QString(), input);
    // Multiline mode lets the anchors match at each line. The capture is greedy up to the last
    // bracket of the line, so "[a]b]" gives the name "a]b".
    static const QRegularExpression sectionLine(QStringLiteral("^\\s*\\[([^\\r\\n]*)\\]\\s*$"),
                                                QRegularExpression::MultilineOption);
    // The default returned for an absent entry. An entry with an empty value, such as "Empty=",
    // must not look absent, so an empty default would not do.
    const QString missing = QStringLiteral("\x01missing");
    for (const QRegularExpressionMatch& section : sectionLine.globalMatch(QString::fromUtf8(input))) {
        for (const QString& line : ini.ReadSectionValues(section.captured(1).trimmed())) {
            // The name ends at the first equals sign: "Zwei=2=zwei" gives "Zwei". A line without
            // one gives the whole line.
            const QString name = line.section(u'=', 0, 0);
            Require(ini.ReadString(section.captured(1).trimmed(), name, missing) != missing,
                    "a listed entry cannot be read by its name");
        }
    }
}

QList<QByteArray> IniSeeds()
{
    // Besides a plain file, the seeds hold a byte order mark, a section repeated in another case,
    // a value with an equals sign in it, a line that is no entry, an entry before the first
    // section and a section with no entries.
    return {
        "[Language]\r\nName=English\r\n; comment\r\n\r\n[Messages]\r\nHello = Hello, world \r\nEmpty=\r\n",
        "\xEF\xBB\xBF[Sprache]\nName=Deutsch\n[sprache]\nZwei=2=zwei\nnot an entry\n",
        "before=section\n[A]\n[B]\nx=1\n[a]\ny=2\n",
    };
}

void RunSearchIndex(QByteArrayView input)
{
    std::string error;
    const std::unique_ptr<BookSearch> search = BookSearch::Load({input.begin(), input.end()}, error);
    Require(search || !error.empty(), "a refused search index gives no reason");
    if (!search)
        return;
    // A single letter, two words, a quoted phrase, a CJK pair and a capital E with acute given as
    // UTF-8 bytes. The pages in SearchIndexSeeds contain text for each of them.
    for (const char* query : {"a", "the page", "\"b c\"", "\u56ed\u827a", "\xC3\x89"}) {
        for (const SearchHit& hit : search->Find(query, 20).hits) {
            for (const SnippetMark& mark : hit.marks)
                Require(mark.offset + mark.length <= hit.snippet.size(), "a mark reaches past its snippet");
        }
    }
}

namespace {

// A small index in parts: a page of words, an identifier, CJK, a text file.
std::vector<SearchPart> SearchPartsFixture()
{
    // One page object is filled three times, so a field keeps its value until it is set again:
    // notes.txt still has the link share of 0.8 from the page before it. plainText is set last so
    // that the two HTML pages go in without it.
    SearchPartsWriter writer(SplitWordsWithoutIcu);
    SearchPageText page;
    page.path = "index.html";
    page.title = "Start \u2014 Book";
    page.body = "A page about the b c words, os.path.join and \u00c9t\u00e9.";
    writer.AddPage(page);
    page.path = "zh\\page.html";
    page.title = "\u56ed\u827a \u2014 Book";
    page.body = "\u9ec4\u74dc\u8981\u5728\u65e9\u4e0a\u6d47\u6c34";
    page.linkShare = 0.8;
    writer.AddPage(page);
    page.path = "notes.txt";
    page.title = "notes.txt";
    page.body = "A page about the b c words";
    page.plainText = true;
    writer.AddPage(page);
    // The parts made so far are taken first, because Finish is called on the moved writer and ends
    // its use. The resulting order matters: the first input byte of RunSearchParts and the seeds
    // both count parts in it.
    std::vector<SearchPart> parts = writer.TakeParts();
    for (SearchPart& part : std::move(writer).Finish())
        parts.push_back(std::move(part));
    return parts;
}

}  // namespace

// The first byte picks an entry of the fixture, the rest replaces its bytes.
void RunSearchParts(QByteArrayView input)
{
    if (input.isEmpty())
        return;
    std::vector<SearchPart> parts = SearchPartsFixture();
    // The unsigned cast keeps bytes from 0x80 up from giving a negative index, and the remainder
    // keeps the index in range: with five parts, byte 7 picks part 2. A one-byte input leaves the
    // chosen part empty.
    parts[std::uint8_t(input[0]) % parts.size()].bytes.assign(input.begin() + 1, input.end());
    // The callback ignores the name it is asked for and gives the same four bytes each time, so
    // the text need not agree with the index. The last byte, 0xC3, starts a two-byte UTF-8
    // character that never ends, which tests how snippets are cut.
    const auto source = std::make_shared<MemorySearchParts>(
        std::move(parts), [](std::string_view, std::vector<std::uint8_t>& out, std::string&) {
            out = {'b', ' ', 'c', 0xC3};  // cut inside a character
            return true;
        });
    std::string error;
    const std::unique_ptr<BookSearch> search = BookSearch::Open(source, error);
    Require(search || !error.empty(), "a refused search index gives no reason");
    if (!search)
        return;
    for (const char* query : {"a", "the page", "\"b c\"", "os.path", "join", "\u9ec4\u74dc", "\u74dc", "\xC3\x89"}) {
        const SearchResults results = search->Find(query, 20);
        // Find is asked for at most 20 hits, and total may be larger: 20 hits of 25 pass, 3 hits
        // of 2 do not.
        Require(results.hits.size() <= results.total, "more hits than matching pages");
        for (const SearchHit& hit : results.hits) {
            for (const SnippetMark& mark : hit.marks)
                Require(mark.offset + mark.length <= hit.snippet.size(), "a mark reaches past its snippet");
        }
    }
    // The suggestions are not checked; the call only has to get through a damaged index.
    search->Suggest("s", 5);
}

QList<QByteArray> SearchPartsSeeds()
{
    QList<QByteArray> seeds;
    const std::vector<SearchPart> parts = SearchPartsFixture();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The part's number goes first and its own bytes follow, the layout RunSearchParts takes
        // apart. An unchanged seed therefore rebuilds the fixture as it was, and a mutation
        // damages one part at a time. One byte can number at most 256 parts.
        QByteArray seed(1, char(i));
        seed.append(reinterpret_cast<const char*>(parts[i].bytes.data()), qsizetype(parts[i].bytes.size()));
        seeds << seed;
    }
    return seeds;
}

QList<QByteArray> SearchIndexSeeds()
{
    SearchIndexWriter writer;
    writer.AddPage("index.html", "Start", "A page about the b c words and \u00c9t\u00e9.");
    writer.AddPage("zh\\page.html", "\u56ed\u827a", "\u9ec4\u74dc\u8981\u5728\u65e9\u4e0a\u6d47\u6c34");
    const std::vector<std::uint8_t> bytes = std::move(writer).Bytes();
    // The second seed is the first 12 bytes of an index without pages. The temporary index lives
    // until the end of the return statement, and QByteArray has copied the bytes by then.
    return {QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
            QByteArray(reinterpret_cast<const char*>(SearchIndexWriter().Bytes().data()), 12)};
}

}  // namespace pw::fuzz
