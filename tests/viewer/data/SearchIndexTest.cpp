// Page text extraction and the full-text search.
#include "TestBook.h"
#include "container/BookReader.h"
#include "container/BookSearchIndex.h"
#include "format/SearchPartSources.h"
#include "page/PageText.h"
#include "page/SearchText.h"

#include <gtest/gtest.h>

using namespace pw;

// Checks how page markup becomes plain text and what a search over that text finds. The PageText
// tests call ExtractPageText directly. Tests that need an index pass their pages through
// SearchTextOf into one made by IndexOf or, in parts, by PartsIndexOf, then compare the entries,
// titles, snippets or totals that Find gives. The last test opens a compiled TestBook and puts the
// same queries to its stored index and to one built from its pages.
TEST(PageText, DropsTagsScriptsAndStylesDecodesReferencesAndKeepsWordsApart)
{
    const PageText text = ExtractPageText(
        "<html><head><title> A &amp; B </title><style>p{color:red}</style><script>var hidden = 1;</script></head>"
        "<body><p>one<b>two</b></p><p>three&nbsp;&lt;four&gt;</p><ul><li>five</li><li>six</li></ul>"
        "<template>tpl</template>seven<br>eight</body></html>");
    EXPECT_EQ(text.Title, "A & B");
    EXPECT_EQ(text.Body, "onetwo three\u00a0<four> five six seven eight");
}

// The 10000 words w0 to w9999 need exactly 9999 blanks between them, so the count shows a lost
// word as well as a doubled or trailing blank.
TEST(PageText, ReadsLongPagesWhole)
{
    QByteArray page = "<title>Long</title>";
    for (int i = 0; i < 10000; ++i)
        page += "<p>w" + QByteArray::number(i) + "</p>";
    const PageText text = ExtractPageText(page);
    EXPECT_EQ(text.Title, "Long");
    EXPECT_TRUE(text.Body.startsWith("w0 w1 w2 "));
    EXPECT_TRUE(text.Body.endsWith(" w9998 w9999"));
    EXPECT_EQ(text.Body.count(' '), 9999);
}

// Deep nesting costs the parser the square of its depth; these finish in
// well under a second each.
TEST(PageText, SurvivesHostileMarkup)
{
    // Nothing in this input is a title; what counts is that the call comes back at all.
    EXPECT_EQ(ExtractPageText(QByteArray(100000, '<') + "div>" + QByteArray(100000, '>')).Title, "");
    QByteArray deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<div>";
    // Unclosed block tags without text must leave no blanks in front of the "x".
    EXPECT_EQ(ExtractPageText(deep + "x").Body, "x");
    EXPECT_EQ(ExtractPageText(QByteArray()).Body, "");
}

namespace {

// An index of `pages` as the compile writes it, and the engine over it.
std::unique_ptr<BookSearch> IndexOf(std::initializer_list<std::pair<const char*, QByteArray>> pages)
{
    SearchIndexWriter writer;
    for (const auto& [name, bytes] : pages) {
        // A file without search text gives no value and is left out, not added as an empty page.
        if (const std::optional<PageText> text = SearchTextOf(QString::fromUtf8(name), bytes))
            AddSearchText(writer, QString::fromUtf8(name), *text);
    }
    std::string error;
    // The writer gives up its bytes here and cannot take further pages.
    return BookSearch::Load(std::move(writer).Bytes(), error);
}

// The same pages in an index in parts, as the compile writes it now.
std::unique_ptr<BookSearch> PartsIndexOf(std::initializer_list<std::pair<const char*, QByteArray>> pages)
{
    SearchPartsWriter writer = NewSearchPartsWriter();
    for (const auto& [name, bytes] : pages) {
        // The share of link text and the anchor names need the raw bytes, because the extracted
        // text has lost its markup.
        if (const std::optional<PageText> text = SearchTextOf(QString::fromUtf8(name), bytes))
            AddSearchText(writer, QString::fromUtf8(name), *text, LinkTextShare(bytes, *text), AnchorNames(bytes));
    }
    std::string error;
    return OpenPartsSearch(std::make_shared<MemorySearchParts>(std::move(writer).Finish()), error);
}

// Keeps the order of the hits, so comparing the lists checks the ranking and not just which pages
// were found.
QStringList EntriesOf(const SearchResults& results)
{
    QStringList entries;
    for (const SearchHit& hit : results.hits)
        entries << QString::fromStdString(hit.path);
    return entries;
}

// A progress callback that never stops the work; answering false would end a build without an
// index.
bool Go(int, int)
{
    return true;
}

}  // namespace

TEST(SearchIndex, FindsWordsWithoutRegardToCaseTitleMatchesFirst)
{
    const std::unique_ptr<BookSearch> index = IndexOf({
        {"a.html", "<title>Apples</title><p>Pears and TOMATOES.</p>"},
        {"b.html", "<title>Tomato soup</title><p>Cook it.</p>"},
        {"c.html", "<title>Other</title><p>Nothing here.</p>"},
        {"d.txt", "plain tomato text"},
        {"e.png", "tomato in a picture"},
    });
    // Blanks around the query and its letter case do not count, and "TOMATOES" in a.html shows
    // that a word may go on past the query. The title match leads, and the picture e.png stays out
    // although its bytes hold the word.
    const SearchResults results = index->Find("  toMATo ", 500);
    EXPECT_EQ(EntriesOf(results), QStringList({"b.html", "d.txt", "a.html"}));
    EXPECT_TRUE(results.hits[0].titleMatch);
    EXPECT_EQ(results.hits[0].title, "Tomato soup");
    EXPECT_EQ(results.hits[2].snippet, "Pears and TOMATOES.");
    // A plain text file has no title, so its name stands in.
    EXPECT_EQ(results.hits[1].title, "d.txt");
    // An empty query finds nothing, not every page.
    EXPECT_EQ(index->Find("", 500).total, 0u);
    EXPECT_EQ(index->Find("<p>", 500).total, 0u);  // markup is not text
    // The words TOMATOES, Tomato and tomato alone give three pages that match, so the limit of 2
    // really cuts the list.
    EXPECT_EQ(index->Find("t", 2).hits.size(), 2u);
}

// A page whose heading says the query's words is about them: it comes before
// a page of the same length that says them once in passing.
TEST(SearchIndex, HeadingsTextRanksItsPageFirst)
{
    // Both pages hold the same words in the same order and differ only in which of them the h2
    // marks. The expected winner is added second, so the order of adding cannot produce the
    // result.
    const QByteArray filler = QByteArray("<p>Words about other things fill the page. </p>").repeated(20);
    const std::unique_ptr<BookSearch> index = PartsIndexOf({
        {"passing.html", "<title>Notes</title><p>Vacuum cleaners.</p><h2>Other</h2>" + filler},
        {"heading.html", "<title>Notes</title><h2>Vacuum</h2><p>cleaners. Other</p>" + filler},
    });
    ASSERT_TRUE(index);
    EXPECT_EQ(EntriesOf(index->Find("vacuum", 500)), QStringList({"heading.html", "passing.html"}));
}

// The names of a page's parts, ids and names in any mix and order; generated
// ones (with digits) left out.
TEST(SearchIndex, AnchorNamesReadIdsAndNamesInOrder)
{
    // Each name is followed by a blank, the last one too. "id3" drops out for its digit, while a
    // value without quotes or with its closing quote missing gives no name.
    const struct {
        const char* html;
        const char* names;
    } cases[] = {
        {"<p id=\"a\">x</p><a name='b'>y</a><h2 id=\"os.path.join\">", "a b os.path.join "},
        {"<a name=\"first\"></a><p id=\"second\"><p id=\"id3\"><a name=\"third\">", "first second third "},
        {"<p id=\"only\"><p id=\"ids\"><p id=\"here\">", "only ids here "},
        {"<p id=unquoted><p id=\"kept\">", "kept "},
        {"<p id=\"cut", ""},
        {"no anchors at all", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnchorNames(c.html), QByteArray(c.names)) << c.html;
}

TEST(SearchIndex, FindsCjkAndDecodesByDeclaredCharset)
{
    // Becomes UTF-16 bytes behind the mark FF FE. Each code unit takes two bytes, so the 9 units
    // of this page give 18 bytes, and no charset is declared beyond the mark.
    const QString bomPage = QStringLiteral("<p>番茄</p>");
    const std::unique_ptr<BookSearch> index = IndexOf({
        {"zh.html", QByteArray("<title>园艺</title><p>黄瓜要在早上浇水</p>")},
        {"bom.html",
         QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(bomPage.utf16()), bomPage.size() * 2)},
        {"gbk.html",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
         "<p>\xbb\xc6\xb9\xcf</p>"},  // 黄瓜 in GBK
    });
    // The word is found in the middle of a sentence written without blanks.
    EXPECT_EQ(EntriesOf(index->Find("早上", 500)), QStringList({"zh.html"}));
    EXPECT_EQ(EntriesOf(index->Find("番茄", 500)), QStringList({"bom.html"}));
    EXPECT_EQ(EntriesOf(index->Find("黄瓜", 500)), QStringList({"gbk.html", "zh.html"}));  // the shorter page first
}

TEST(SearchIndex, SnippetsAreCutAroundTheHit)
{
    // The text is about 600 characters long with the hit in its middle, so a snippet below 210
    // must lose text on both sides and carry an ellipsis at each end.
    const QByteArray page = "<p>" + QByteArray(300, 'x') + " needle " + QByteArray(300, 'y') + "</p>";
    const SearchResults results = IndexOf({{"long.html", page}})->Find("NEEDLE", 500);
    ASSERT_EQ(results.hits.size(), 1u);
    const QString snippet = QString::fromStdString(results.hits[0].snippet);
    EXPECT_TRUE(snippet.startsWith(u'\u2026'));
    EXPECT_TRUE(snippet.endsWith(u'\u2026'));
    EXPECT_TRUE(snippet.contains("needle"));
    EXPECT_LT(snippet.size(), 210);
}

// The compile stores the index; a book without one gets the same from its
// pages; a build can be stopped.
TEST(SearchIndex, StoredAndBuiltIndexesFindTheMarkedPages)
{
    const test::TestBook book;
    // The key must be the default BookKey of BookOptions.
    BookReader reader(book.Path(), "pinebox");
    const std::unique_ptr<BookSearch> stored = LoadStoredSearch(reader);
    ASSERT_TRUE(stored);
    int calls = 0;
    // Counts the calls and always answers true, as the counter is at least 1 after its increment.
    const std::unique_ptr<BookSearch> built = BuildBookSearch(reader, [&](int, int) { return ++calls > 0; });
    ASSERT_TRUE(built);
    // One call more than the book has searched pages, which are two.
    EXPECT_EQ(calls, 3);
    for (const BookSearch* index : {stored.get(), built.get()}) {
        EXPECT_EQ(EntriesOf(index->Find("cucumbers", 500)), QStringList({"chapter\\second.html"}));
        EXPECT_EQ(EntriesOf(index->Find("黄瓜", 500)), QStringList({"chapter\\second.html"}));
        // The page has "&amp;" in its source; the plain "&" of the query matches only the decoded
        // text.
        EXPECT_EQ(EntriesOf(index->Find("plants & herbs", 500)), QStringList({"index.html"}));
        EXPECT_EQ(index->Find("zucchini", 500).total, 0u);  // notes.html carries no search mark
    }
    // A callback that answers false ends the build with a null pointer.
    EXPECT_FALSE(BuildBookSearch(reader, [](int, int) { return false; }));
    EXPECT_TRUE(OpenBookSearch(reader, Go));
}
