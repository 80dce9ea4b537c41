// Opening books and serving their files, without the web view.
#include "Error.h"
#include "TestBook.h"
#include "container/HostStream.h"
#include "container/ResFileAccess.h"
#include "container/SettingsImage.h"
#include "format/ContentTypes.h"
#include "page/MimeTypes.h"
#include "project/NewProject.h"
#include "viewer/BookUrl.h"
#include "viewer/ViewerBook.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace pw;
using namespace pw::viewer;

namespace {

// Opens compiled books through ViewerBook and checks what it serves: settings, contents, files by
// address, the splash picture and the icon. A fixture compiles one book for its whole suite, and
// this key must stay the default BookKey of BookOptions. Tests of damage change a copy of that
// book's bytes, or build a container in memory, and write the result beside the book before
// opening it. The BookUrl and MimeTypes tests need no book.
const QByteArray Key = "pinebox";

// The book is compiled once and shared, so no test may change book.exe itself; altered copies get
// names of their own in the same folder.
class ViewerBookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_book = new test::TestBook({.WithSplash = true}); }
    // Deleting the book also removes its temporary folder, with the files the tests wrote into it.
    static void TearDownTestSuite() { delete s_book; }
    static test::TestBook* s_book;
};
test::TestBook* ViewerBookTest::s_book = nullptr;

}  // namespace

TEST_F(ViewerBookTest, OpensWithSettingsTocAndStartPage)
{
    ViewerBook book(s_book->Path(), Key);
    EXPECT_EQ(book.StartEntry(), "index.html");
    EXPECT_EQ(book.Settings().ViewerOption.Title(), "Garden Book");
    // The count takes in the nested node: "Garden Notes", "Watering" and, below it, "Notes".
    ASSERT_EQ(book.Toc().NodeCount(), 3);
    // Only the pages marked for the search are listed; notes.html is in the book but not here.
    EXPECT_EQ(book.SearchedEntries(), QStringList({"index.html", "chapter\\second.html"}));
}

TEST_F(ViewerBookTest, ServesFilesByAddressWithTheirTypes)
{
    ViewerBook book(s_book->Path(), Key);
    struct Case {
        const char* url;
        QByteArray type;
        const char* contains;
    } cases[] = {
        // Pages are declared in the charset their search text is read in.
        {"book://book/index.html", "text/html; charset=UTF-8", "<title>Garden Notes</title>"},
        {"book://book/Chapter/SECOND.html", "text/html; charset=UTF-8", "Watering"},  // letter case ignored
        {"book://book/css/style.css", "text/css", "background"},
        {"book://book/js/app.js", "text/javascript", "addEventListener"},
        {"book://book/images/leaf.png", "image/png", "PNG"},
        {"book://book/images%2Fleaf.png", "image/png", "PNG"},  // an escaped slash is a slash
    };
    for (const Case& c : cases) {
        // The address becomes an entry name first, as Fetch looks up names such as
        // "chapter\second.html" and not URLs.
        const FetchedFile file = book.Fetch(EntryOfUrl(QUrl(c.url)));
        EXPECT_TRUE(file.Found) << c.url;
        EXPECT_EQ(file.MimeType, c.type) << c.url;
        // For the picture, "PNG" is part of the signature at the start of the file, which shows
        // that its bytes arrive undamaged by any text decoding.
        EXPECT_TRUE(file.Bytes.contains(c.contains)) << c.url;
    }
}

TEST_F(ViewerBookTest, PagesNamedLikeSettingsEntriesAreFilesAndTheSplashIsNoPage)
{
    ViewerBook book(s_book->Path(), Key);
    // The file was added as "Global"; the name is matched without regard to case, and the settings
    // record of that name does not get in its way.
    EXPECT_EQ(book.ReadFile("global"), "a page named like the Global record");
    EXPECT_EQ(book.ReadFile("splash"), "a page named like the splash picture");
    const std::optional<QByteArray> splash = book.ReadSplash();
    ASSERT_TRUE(splash);
    // These are the first bytes of a BMP file; the page named "splash" starts with other text.
    EXPECT_TRUE(splash->startsWith("BM"));
    // Settings records lie in the same container as the pages but cannot be reached as files, in
    // whatever case they are asked for.
    EXPECT_FALSE(book.HasFile("SourceInfo"));
    EXPECT_FALSE(book.Fetch("aboutinfo").Found);
}

TEST_F(ViewerBookTest, MissingFilesGiveTheNotInThisBookPage)
{
    ViewerBook book(s_book->Path(), Key);
    // Fetch answers a missing entry with a page to show and Found false, while ReadFile throws for
    // the same name.
    const FetchedFile file = book.Fetch("chapter\\third.html");
    EXPECT_FALSE(file.Found);
    EXPECT_TRUE(file.MimeType.startsWith("text/html"));
    EXPECT_TRUE(file.Bytes.contains("not in this book"));
    EXPECT_THROW(book.ReadFile("chapter\\third.html"), Error);
}

TEST_F(ViewerBookTest, ACharsetChosenByTheReaderIsDeclaredForHtmlOnly)
{
    ViewerBook book(s_book->Path(), Key);
    // The chosen charset takes the place of the UTF-8 that the same page is declared with
    // otherwise.
    EXPECT_EQ(book.Fetch("index.html", "GBK").MimeType, "text/html; charset=GBK");
    EXPECT_EQ(book.Fetch("css\\style.css", "GBK").MimeType, "text/css");
}

TEST_F(ViewerBookTest, TheIconImageIsTheOneInFrontOfTheContainer)
{
    ViewerBook book(s_book->Path(), Key);
    EXPECT_EQ(book.ReadIconImage(), test::ViewerIconImage());
    EXPECT_FALSE(ViewerBook::IsPlainViewer(s_book->Path()));
    // Program bytes and icon with no container behind them make a plain viewer. The 100 bytes
    // differ from the 4096 of the test book, so the length in front must not matter.
    const QString plain = test::WriteFile(s_book->Dir() + "/plain", QByteArray(100, 'V') + test::ViewerIconImage());
    EXPECT_TRUE(ViewerBook::IsPlainViewer(plain));
}

TEST(BookUrl, EntryNamesAndAddressesMapBothWays)
{
    EXPECT_EQ(UrlOfEntry("chapter\\second.html").toString(), "book://book/chapter/second.html");
    // The "#" splits off a fragment and is not escaped as part of the name, while blanks are
    // escaped on both sides of it.
    EXPECT_EQ(UrlOfEntry("a b\\c.html#part 2").toString(QUrl::FullyEncoded), "book://book/a%20b/c.html#part%202");
    // The way back drops the query and the fragment, decodes %20 and turns slashes into
    // backslashes.
    EXPECT_EQ(EntryOfUrl(QUrl("book://book/a%20b/c.html?x=1#f")), "a b\\c.html");
    // Scheme and host must both be the book's own; otherwise the name is empty.
    EXPECT_EQ(EntryOfUrl(QUrl("https://book/index.html")), "");
    EXPECT_EQ(EntryOfUrl(QUrl("book://other/index.html")), "");
    EXPECT_TRUE(IsOutsideAddress(QUrl("HTTPS://example.org")));
    EXPECT_TRUE(IsOutsideAddress(QUrl("mailto:a@example.org")));
    // A local file belongs neither to the book nor to the outside addresses.
    EXPECT_FALSE(IsOutsideAddress(QUrl("file:///etc/passwd")));
}

TEST(MimeTypes, WebTypesByExtensionInAnyCase)
{
    EXPECT_EQ(MimeTypeOf("a\\b.HTM"), "text/html");
    EXPECT_EQ(MimeTypeOf("x.jpeg"), "image/jpeg");
    EXPECT_EQ(MimeTypeOf("x.gif"), "image/gif");
    EXPECT_EQ(MimeTypeOf("x.svg"), "image/svg+xml");
    EXPECT_EQ(MimeTypeOf("x.unknownext"), "application/octet-stream");
    // The dot in the folder's name starts no extension; only the part behind the last backslash
    // counts.
    EXPECT_EQ(MimeTypeOf("dir.d\\noextension"), "application/octet-stream");
}

// The rich viewer and the browser reader serve a file as the same type;
// the shared MIME database only names what the book's table does not know.
TEST(MimeTypes, EveryReaderServesAFileAsTheSameType)
{
    for (const char* name : {"a.wav", "b.opus", "c.swf", "d.ico", "e.mjs", "f.XHTML", "g.woff2", "h.md", "i.csv"}) {
        // The expected type is read from the book's table, so a change there needs no change here.
        const std::string_view served = contenttype::Of(name);
        // A string view need not end in a null byte, so its length is passed along.
        EXPECT_EQ(MimeTypeOf(QString::fromLatin1(name)), QByteArray(served.data(), qsizetype(served.size()))) << name;
    }
    EXPECT_EQ(MimeTypeOf("book.epub"), "application/epub+zip");
}

// Hostile and damaged books: each is refused with an Error, never a crash or
// a read outside the file.
namespace {

QByteArray ContainerOf(const std::function<void(TResFileAccess&)>& fill, const QByteArray& prefix = "program")
{
    // The host must be declared before the access that works on it. The index is written after the
    // entries, by FlushIndex, so the bytes may be taken only after that call.
    MemoryHost host(prefix);
    TResFileAccess access(host);
    fill(access);
    access.FlushIndex();
    return host.TakeBytes();
}

// Starts from valid settings, so a book made here is at fault only in what `change` did. The 7
// bytes of "program" in front are counted on by the case that cuts a record out.
QByteArray SettingsImageWith(const std::function<void(TeBookSet2&)>& change)
{
    MemoryHost host(QByteArray("program"));
    TeBookSet2 settings = NewProjectSettings();
    change(settings);
    WriteProjectImage(host, settings);
    return host.TakeBytes();
}

}  // namespace

TEST_F(ViewerBookTest, DamagedAndHostileBooksAreRefusedWithAMessage)
{
    const QByteArray good = s_book->Bytes();
    // The last four bytes of a book hold the size of its index, little-endian, and the index lies
    // right before them.
    const qint32 indexSize = qFromLittleEndian<qint32>(good.constData() + good.size() - 4);
    auto withSizeWord = [&](qint32 word) {
        QByteArray bytes = good;
        qToLittleEndian(word, bytes.data() + bytes.size() - 4);
        return bytes;
    };
    auto badZlib = [&] {
        QByteArray bytes = good;
        // Spoils the index but keeps its first 2 bytes, the 8 bytes at its end and the size word.
        // With a file of 1000 bytes and an index of 100, the index starts at 896 and bytes 898 to
        // 987 change.
        for (qsizetype i = bytes.size() - 4 - indexSize + 2; i < bytes.size() - 12; ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
        return bytes;
    };
    // A sound book in itself; it must fail only because it is opened with the wrong key.
    const test::TestBook otherKey({.BookKey = "another key"});
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", {}},
        {"three bytes", "abc"},
        {"truncated", good.left(good.size() - 100)},
        {"cut in the middle", good.left(good.size() / 2)},
        {"index size beyond the file", withSizeWord(good.size() + 10)},
        {"negative index size", withSizeWord(-5)},
        {"index size too small", withSizeWord(3)},
        {"index that does not inflate", badZlib()},
        {"enciphered with another key", otherKey.Bytes()},
        {"record of the wrong length",
         ContainerOf([](TResFileAccess& a) { a.AddEntry(QByteArray(770, '\0'), "SourceInfo"); })},
        {"records missing", ContainerOf([](TResFileAccess& a) { a.AddEntry("x", "index.html", "\0\1"); })},
        {"record outside the file",
         [] {
             // The first 7 bytes are the program prefix and the next 771 the record. Without them
             // the file is 771 bytes shorter than its index describes.
             QByteArray bytes = SettingsImageWith([](TeBookSet2&) {});
             return bytes.mid(0, 7) + bytes.mid(7 + 771);  // SourceInfo's bytes cut out, its offsets kept
         }()},
        {"damaged table of contents", SettingsImageWith([](TeBookSet2& s) { s.TocTree = "not a tree stream"; })},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, which works because a refused book leaves no
        // ViewerBook holding it.
        const QString path = test::WriteFile(s_book->Dir() + "/hostile.exe", c.bytes);
        try {
            ViewerBook book(path, Key);
            ADD_FAILURE() << c.what << ": opened";
        } catch (const Error& error) {
            // Only Error is caught, so any other exception fails the test. The message must have
            // text, as it is what the reader gets to see.
            EXPECT_FALSE(error.message().isEmpty()) << c.what;
        }
    }
}

TEST_F(ViewerBookTest, ADamagedPageGivesAPageSayingSoAndTheBookStaysOpen)
{
    QByteArray bytes = s_book->Bytes();
    // Reads the untouched book just to learn where the entry lies; the offsets hold for the copy
    // because its length does not change.
    const BookReader reader(s_book->Path(), Key);
    for (const TResEntry& entry : reader.Entries()) {
        if (entry.Name == "notes.html") {
            // An entry of 100 bytes has bytes 0 to 95 changed and its last 4 kept.
            for (qint32 i = 0; i < entry.Size - 4; ++i)  // the length word left, the cipher text spoilt
                bytes[entry.Offset + i] = char(bytes[entry.Offset + i] ^ 0x33);
        }
    }
    ViewerBook book(test::WriteFile(s_book->Dir() + "/damaged-page.exe", bytes), Key);
    const FetchedFile file = book.Fetch("notes.html");
    // The entry exists, so it counts as found although it cannot be read; that sets it apart from
    // a missing file.
    EXPECT_TRUE(file.Found);
    EXPECT_TRUE(file.Bytes.contains("Damaged page"));
    EXPECT_THROW(book.ReadFile("notes.html"), Error);
    // Damage in one entry must not spread: the start page of the same open book still reads.
    EXPECT_TRUE(book.Fetch("index.html").Bytes.contains("Garden Notes"));
}
