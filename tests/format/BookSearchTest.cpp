// The search engine over a stored index: what a query finds, in which order,
// with which snippet, and which damaged indexes it refuses.
#include "format/BookSearch.h"
#include "format/SearchIndexParts.h"
#include "format/SearchIndexWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pw {
namespace {

// The members stand in the order AddPage takes them. The text is a std::string because the long
// page is put together at run time.
struct FixturePage {
    const char* path;
    const char* title;
    std::string text;
};

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// Builds the index through the real writer. The pages share words on purpose of the queries below,
// so a changed text or title can alter hits, ranks and totals in several tests.
std::vector<std::uint8_t> FixtureIndex()
{
    const std::vector<FixturePage> pages = {
        {"tutorial\\classes.html", "9. Classes",
         "Classes provide a means of bundling data and functionality together. Creating a new class creates a new "
         "type of object."},
        {"library\\functions.html", "Built-in Functions",
         "isinstance(object, classinfo) is true when the object is an instance of a subclass. Use the class "
         "keyword."},
        {"glossary.html", "Glossary",
         "class: a template for objects. Class definitions hold methods. classes, classes and classes."},
        {"french.html", "R\u00e9sum\u00e9", "Le caf\u00e9 est tr\u00e8s bon pour l'\u00c9l\u00e8ve."},
        {"chinese.html", "\u6570\u636e\u5e93",
         "\u8fd9\u662f\u4e00\u4e2a\u5173\u7cfb\u6570\u636e\u5e93\u7ba1\u7406\u7cfb\u7edf\u3002"},
        {"japanese.html", "\u691c\u7d22",
         "\u5168\u6587\u691c\u7d22\u30a8\u30f3\u30b8\u30f3\u3092\u4f7f\u3044\u307e\u3059\u3002"},
        {"long.html", "Long page", Repeated("lorem ", 500) + "words before the needle " + Repeated("ipsum ", 500)},
    };
    SearchIndexWriter writer;
    for (const FixturePage& page : pages)
        writer.AddPage(page.path, page.title, page.text);
    return std::move(writer).Bytes();
}

// The index is built and loaded on the first call, then shared by the tests that follow. They get
// it as const, so a query in one test works on the same index as a query in another.
const BookSearch& Fixture()
{
    static const std::unique_ptr<BookSearch> search = [] {
        std::string error;
        auto loaded = BookSearch::Load(FixtureIndex(), error);
        EXPECT_TRUE(loaded) << error;
        return loaded;
    }();
    return *search;
}

// Keeps the order of the hits, so comparing the result with a list checks the ranking as well as
// the set of pages.
std::vector<std::string> PathsFound(const SearchResults& results)
{
    std::vector<std::string> paths;
    for (const SearchHit& hit : results.hits)
        paths.push_back(hit.path);
    return paths;
}

// Which pages a query finds, best first.
TEST(BookSearch, FindsPagesByWordsPhrasesFoldsAndSubstringsOfUnspacedScripts)
{
    // For "classes", the tutorial page has the word once in its title and once in its text, while
    // the glossary has it three times in its text alone, yet the title wins. "clas" also reaches
    // the library page through "classinfo" and "class"; the end of "subclass" does not count, as
    // "lass" shows. "RESUME CAFE eleve" takes its first word from the title and the others from
    // the text, so the words of a query may be spread over both.
    const struct {
        const char* what;
        const char* query;
        std::vector<std::string> paths;
    } cases[] = {
        {"a title hit comes before a page that uses the word more often",
         "classes",
         {"tutorial\\classes.html", "glossary.html"}},
        {"a word matches where words start",
         "clas",
         {"tutorial\\classes.html", "glossary.html", "library\\functions.html"}},
        {"not inside a word", "lass", {}},
        {"every word must occur", "bundling TYPE", {"tutorial\\classes.html"}},
        {"words on different pages find nothing", "bundling glossary", {}},
        {"a phrase is matched whole", "\"a new class\"", {"tutorial\\classes.html"}},
        {"a phrase ends where a word ends", "\"new clas\"", {}},
        {"blanks in a phrase collapse", "\"new    class   creates\"", {"tutorial\\classes.html"}},
        {"case and accents do not count", "RESUME CAFE eleve", {"french.html"}},
        {"accents typed find plain text", "cl\u00e1ss\u00e9s", {"tutorial\\classes.html", "glossary.html"}},
        {"full-width letters fold",
         "\uff23\uff4c\uff41\uff53\uff53\uff45\uff53",
         {"tutorial\\classes.html", "glossary.html"}},
        {"Chinese matches inside a run of text", "\u636e\u5e93\u7ba1", {"chinese.html"}},
        {"a Chinese title hit", "\u6570\u636e", {"chinese.html"}},
        {"Japanese katakana inside a sentence", "\u30a8\u30f3\u30b8\u30f3", {"japanese.html"}},
        {"a blank query finds nothing", "  \"\"  ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathsFound(Fixture().Find(c.query, 50)), c.paths) << c.what;
}

TEST(BookSearch, CountsEveryMatchWhileShowingTheLimit)
{
    // The limit of 1 trims the hits but not the total: the tutorial, glossary and library pages
    // all match, so the total is 3 and is exact, not capped.
    const SearchResults results = Fixture().Find("class", 1);
    EXPECT_EQ(results.hits.size(), 1u);
    EXPECT_EQ(results.total, 3u);
    EXPECT_FALSE(results.totalCapped);
}

TEST(BookSearch, MarksTitleHits)
{
    const SearchResults results = Fixture().Find("classes", 50);
    ASSERT_EQ(results.hits.size(), 2u);
    EXPECT_TRUE(results.hits[0].titleMatch);
    EXPECT_EQ(results.hits[0].title, "9. Classes");
    // The second hit is the glossary page, whose title "Glossary" does not hold the word; only its
    // text does.
    EXPECT_FALSE(results.hits[1].titleMatch);
}

// Offsets and lengths of marks count bytes of the UTF-8 snippet, which is what substr takes.
// "café" is 5 bytes, so a mark measured on the folded "cafe" would be 4 long and cut the last
// letter in half.
std::vector<std::string> MarkedTexts(const SearchHit& hit)
{
    std::vector<std::string> texts;
    for (const SnippetMark& mark : hit.marks)
        texts.push_back(hit.snippet.substr(mark.offset, mark.length));
    return texts;
}

// The snippet shows the original text around the first match, every match
// in it marked by its original bytes.
TEST(BookSearch, SnippetsShowTheFirstMatchWithItsMarks)
{
    // On the glossary page "class:" and "Class definitions" stay unmarked, since the query
    // "classes" is longer than either word.
    const struct {
        const char* query;
        const char* path;
        std::vector<std::string> marked;
    } cases[] = {
        {"cafe", "french.html", {"caf\u00e9"}},
        {"classes", "glossary.html", {"classes", "classes", "classes"}},
        {"\u636e\u5e93", "chinese.html", {"\u636e\u5e93"}},
        {"needle", "long.html", {"needle"}},
    };
    for (const auto& c : cases) {
        const SearchResults results = Fixture().Find(c.query, 50);
        ASSERT_FALSE(results.hits.empty()) << c.query;
        // The last hit is the page meant: "classes" finds two pages and the glossary ranks second,
        // while the other queries find one page each.
        const SearchHit& hit = results.hits.back();
        EXPECT_EQ(hit.path, c.path);
        EXPECT_EQ(MarkedTexts(hit), c.marked) << c.query;
    }
    // Cut at blanks: 50 characters before the match, 200 in all.
    const SearchHit deep = Fixture().Find("needle", 1).hits.at(0);
    // Fifty characters before "needle" falls inside a "lorem", and that word is kept whole, so 6 *
    // 6 + 17 = 53 characters come before the match. From the match on there are 7 + 23 * 6 + 5 =
    // 150, which ends the 200 counted from the uncorrected start. The ellipses come on top.
    EXPECT_EQ(deep.snippet,
              "\u2026" + Repeated("lorem ", 6) + "words before the needle " + Repeated("ipsum ", 23) + "ipsum\u2026");
}

// Copies by the string's length, not up to a terminator, so the zero bytes that UInt32 puts into
// the string survive.
std::vector<std::uint8_t> Bytes(std::string text)
{
    return {text.begin(), text.end()};
}

// Writes the lowest byte first: 1000 becomes E8 03 00 00. The braces build a string of exactly
// four characters, zeros included.
std::string UInt32(std::uint32_t value)
{
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// A damaged index is refused with the field that is wrong.
TEST(BookSearch, RefusesDamagedIndexesWithTheReason)
{
    const std::string header = "PWSI" + UInt32(1);
    // Stops after the title, so each case that uses it goes on with the length of the page's text.
    const std::string onePage = header + UInt32(1)  // one page
                                + UInt32(1) + "a"  // path
                                + UInt32(1) + "T";  // title
    // A count of 1000 with nothing after it is refused by comparing it with the bytes left, and a
    // text of 50 bytes by the 5 that follow. In the UTF-8 case C3 opens a two-byte character, but
    // 28 cannot continue it, so the fault is reported at byte 0, where the character starts.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "does not start with \"PWSI\""},
        {"another magic", "PWSX" + UInt32(1) + UInt32(0), "does not start with \"PWSI\""},
        {"a later version", "PWSI" + UInt32(2) + UInt32(0), "version 2 is not known"},
        {"no page count", header, "page count is cut off"},
        {"more pages than bytes", header + UInt32(1000), "1000 pages cannot fit in 0 bytes"},
        {"a text past the end", onePage + UInt32(50) + "short", "page 1: its text of 50 bytes passes the end"},
        {"a text that is not UTF-8", onePage + UInt32(2) + "\xC3\x28", "page 1: its text is not UTF-8 at its byte 0"},
        {"bytes after the last page", onePage + UInt32(1) + "t" + "??", "2 bytes follow the last page"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(BookSearch::Load(Bytes(c.bytes), error), nullptr) << c.what;
        // The reason need only occur somewhere in the message, so wording around it may change
        // without failing the test.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    // The same page completed with a one-byte text loads, which shows that the refusals above come
    // from what each case adds and not from the shared beginning.
    EXPECT_NE(BookSearch::Load(Bytes(onePage + UInt32(1) + "t"), error), nullptr) << error;
}

// An index stored in parts reads as one: every part's pages, in order; a
// part without the index header is named.
TEST(BookSearch, JoinsTheIndexPartsAndNamesADamagedOne)
{
    SearchIndexWriter first, second;
    first.AddPage("a.html", "Apples", "red fruit");
    second.AddPage("b.html", "Bananas", "yellow fruit");
    second.AddPage("c.html", "Cherries", "red stone fruit");
    // Bytes is called on a moved writer, so neither writer is used after this.
    std::vector<std::vector<std::uint8_t>> parts = {std::move(first).Bytes(), std::move(second).Bytes()};
    std::vector<std::uint8_t> joined;
    std::string error;
    ASSERT_TRUE(JoinSearchIndexParts(parts, joined, error)) << error;
    const std::unique_ptr<BookSearch> search = BookSearch::Load(std::move(joined), error);
    ASSERT_TRUE(search) << error;
    std::vector<std::string> red;
    // Without quotes the two words need not be neighbours: "red stone fruit" matches, while
    // "yellow fruit" lacks "red".
    for (const SearchHit& hit : search->Find("red fruit", 10).hits)
        red.push_back(hit.path);
    // Sorted so that the check holds whichever of the two pages ranks first.
    std::sort(red.begin(), red.end());
    EXPECT_EQ(red, (std::vector<std::string>{"a.html", "c.html"}));
    EXPECT_EQ(search->Find("fruit", 10).total, 3u);

    // The first part is a whole index without pages; the second has three bytes, too few even for
    // the magic. The error must name the second.
    parts = {SearchIndexWriter().Bytes(), Bytes("PWS")};
    EXPECT_FALSE(JoinSearchIndexParts(parts, joined, error));
    EXPECT_NE(error.find("\"SearchIndex.2\""), std::string::npos) << error;
    // Parts are counted from 0 but named from 1, and the first carries no number: index 0 is
    // "SearchIndex", index 2 is "SearchIndex.3".
    EXPECT_EQ(SearchIndexPartName(0), "SearchIndex");
    EXPECT_EQ(SearchIndexPartName(2), "SearchIndex.3");
}

}  // namespace
}  // namespace pw
