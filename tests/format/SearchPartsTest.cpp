// The search index in parts: what a query finds and in which order, what it
// reads of the book, the suggestions, and the damage it names.
#include "format/BookSearch.h"
#include "format/SearchIndexWriter.h"
#include "format/SearchPartSources.h"
#include "format/SearchPartsLayout.h"
#include "format/SearchPartsWriter.h"
#include "format/SearchTerms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace pw {
namespace {

// Builds a small book's search index in memory and checks what BookSearch makes of it.
// FixtureParts runs pages through SearchPartsWriter, and the resulting parts reach
// BookSearch::Open through a MemorySearchParts, or through a CountingParts that wraps one and logs
// the names asked for. Fixture() opens the index of Pages once and shares that search between the
// tests that only query it. Tests that look at the log, damage bytes or need other pages open a
// search of their own.
struct FixturePage {
    // The pointers own nothing: their strings must live until FixtureParts returns. Literals do;
    // the test with 400 generated pages keeps its strings in vectors for this.
    const char* path;
    const char* title;
    std::string body;
    double linkShare = 0;
    const char* headings = "";
};

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// Must stay above Pages, which copies it while being initialized: globals of one source file are
// set up in the order they are written. Its words stand on six of the pages, so a query that uses
// one of them finds them all.
const std::string Filler = Repeated("Some other words about nothing much in particular here. ", 6);

std::vector<SearchPart> FixtureParts(const std::vector<FixturePage>& pages)
{
    SearchPartsWriter writer(SplitWordsWithoutIcu);
    std::vector<SearchPart> parts;
    for (const FixturePage& page : pages) {
        SearchPageText text;
        text.path = page.path;
        text.title = page.title;
        text.body = page.body;
        text.headings = page.headings;
        text.linkShare = page.linkShare;
        // Only the ending decides, case included: "asyncio-task.rst.txt" is plain text,
        // "asyncio-task.html" is not.
        text.plainText = std::string_view(page.path).ends_with(".txt");
        writer.AddPage(text);
        // Parts are collected after each page and the remainder from Finish, so the list keeps the
        // order in which the writer gave them out.
        for (SearchPart& part : writer.TakeParts())
            parts.push_back(std::move(part));
    }
    for (SearchPart& part : std::move(writer).Finish())
        parts.push_back(std::move(part));
    return parts;
}

// The pages compete on purpose. The .rst.txt page has the same body as asyncio-task.html,
// genindex-all.html repeats words of several pages with a link share of 0.9, and manager.html has
// "manager" in its title but no "context". In long.html, 500 times "lorem " puts 3000 characters
// before the sentence with the needle, so a snippet from the start of the page would miss it.
// Changing a body can change the hit counts and orders expected below.
const std::vector<FixturePage> Pages = {
    {"library\\asyncio-task.html", "Coroutines and Tasks \u2014 Docs",
     "Running tasks concurrently: awaitable asyncio.gather(*aws) runs awaitable objects concurrently. " + Filler},
    {"library\\zipfile.html", "zipfile \u2014 Work with archives \u2014 Docs",
     "The zipfile module reads and writes archives. " + Filler},
    {"library\\functions.html", "Built-in Functions \u2014 Docs",
     "zip(*iterables) iterates over several iterables in parallel. The context of a call. " + Filler},
    {"reference\\datamodel.html", "Data model \u2014 Docs",
     "With statement context managers: a context manager is an object that defines the runtime context. " + Filler, 0,
     "With statement context managers"},
    {"library\\manager.html", "Package manager \u2014 Docs", "A manager of packages. " + Filler},
    {"genindex-all.html", "Index \u2014 Docs",
     "gather() (in module asyncio) zip() (built-in function) zipfile (module) context manager", 0.9},
    {"_sources\\library\\asyncio-task.rst.txt", "asyncio-task.rst.txt",
     "Running tasks concurrently: awaitable asyncio.gather(*aws) runs awaitable objects concurrently. " + Filler},
    {"zh\\db.html", "\u6570\u636e\u5e93 \u2014 Docs",
     "\u8fd9\u662f\u4e00\u4e2a\u5173\u7cfb\u6570\u636e\u5e93\u7ba1\u7406\u7cfb\u7edf\u3002"},
    {"long.html", "Long page \u2014 Docs",
     Repeated("lorem ", 500) + "words before the needle " + Repeated("ipsum ", 50)},
};

// Counts what the engine reads.
class CountingParts final : public SearchPartSource {
public:
    explicit CountingParts(std::vector<SearchPart> parts) : m_parts(std::move(parts)) {}
    bool ReadPart(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        // Logged before the read, so a part that is missing or fails counts too. The set keeps a
        // name once however often it is read.
        read.insert(std::string(name));
        return m_parts.ReadPart(name, out, error);
    }
    // Answers any path with the same sentence, which is not in the indexed bodies. A snippet equal
    // to it therefore came from here and not from the index.
    bool ReadFile(std::string_view path, std::vector<std::uint8_t>& out, std::string&) const override
    {
        files.insert(std::string(path));
        const std::string text = "Running tasks concurrently from the text file.";
        out.assign(text.begin(), text.end());
        return true;
    }
    // Mutable because the read methods that fill them are const.
    mutable std::set<std::string> read, files;

private:
    MemorySearchParts m_parts;
};

// Indexes Pages anew on each call, so the caller starts with empty logs that no other test writes
// to.
std::shared_ptr<CountingParts> FixtureSource()
{
    return std::make_shared<CountingParts>(FixtureParts(Pages));
}

// The static is set by the first call and kept for the whole run. The lambda checks with
// EXPECT_TRUE because the ASSERT macros return without a value and so need a void function.
const BookSearch& Fixture()
{
    static const std::unique_ptr<BookSearch> search = [] {
        std::string error;
        auto opened = BookSearch::Open(FixtureSource(), error);
        EXPECT_TRUE(opened) << error;
        return opened;
    }();
    return *search;
}

std::vector<std::string> PathsFound(std::string_view query)
{
    std::vector<std::string> paths;
    // The 20 is above the nine pages of Pages, so it leaves none out. Find returns by value;
    // naming its data member hits directly in the loop keeps the whole temporary alive until the
    // loop ends.
    for (const SearchHit& hit : Fixture().Find(query, 20).hits)
        paths.push_back(hit.path);
    return paths;
}

TEST(SearchParts, FindsTheWantedPageFirst)
{
    const struct {
        const char* query;
        const char* first;
    } cases[] = {
        {"asyncio.gather", "library\\asyncio-task.html"},  // an identifier whole, before the index page and the copy
        {"gather", "library\\asyncio-task.html"},  // by its part
        {"asyncio gather", "library\\asyncio-task.html"},
        {"zip", "library\\functions.html"},  // the word itself before "zipfile"
        {"zipfile", "library\\zipfile.html"},
        {"context manager", "reference\\datamodel.html"},  // the phrase before a title holding one word
        {"\"context manager\"", "reference\\datamodel.html"},
        {"\u6570\u636e\u5e93", "zh\\db.html"},  // CJK by character pairs
        {"\u5e93", "zh\\db.html"},  // one character alone
        {"NEEDLE", "long.html"},
        {"concurr", "library\\asyncio-task.html"},  // a prefix
    };
    for (const auto& c : cases) {
        const std::vector<std::string> found = PathsFound(c.query);
        // Ends the test before front() is called on an empty vector, which would be undefined.
        ASSERT_FALSE(found.empty()) << c.query;
        EXPECT_EQ(found.front(), c.first) << c.query;
    }
}

TEST(SearchParts, RanksPagesOfLinksAndRepeatingTextFilesBelowThePages)
{
    const std::vector<std::string> found = PathsFound("gather");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], "library\\asyncio-task.html");
    // Gives a path's place in the list, or found.size() when it is not there. The order of the
    // text file and the index page between themselves is left open.
    const auto at = [&](const char* path) { return std::find(found.begin(), found.end(), path) - found.begin(); };
    EXPECT_LT(at("library\\asyncio-task.html"), at("_sources\\library\\asyncio-task.rst.txt"));
    EXPECT_LT(at("library\\asyncio-task.html"), at("genindex-all.html"));
}

// A text file that repeats a page stores only the postings of its own words;
// it is still found by every word, below its page.
TEST(SearchParts, ARepeatingTextFileIsFoundByItsOriginalsWordsAndItsOwn)
{
    const std::string text = "Running tasks concurrently: awaitable asyncio.gather(*aws) runs awaitables. " + Filler;
    // The page alone gives the size to measure against.
    const std::vector<SearchPart> alone = FixtureParts({{"task.html", "Tasks", text}});
    // The text file has all the words of the page's body plus "rstonly", the one word the page
    // lacks.
    const std::vector<SearchPart> repeated = FixtureParts(
        {{"task.html", "Tasks", text}, {"task.rst.txt", "task.rst.txt", text + " rstonly"}});
    const auto postingsBytes = [](const std::vector<SearchPart>& parts) {
        std::size_t bytes = 0;
        for (const SearchPart& part : parts)
            bytes += part.name.starts_with(SearchPostingsName) ? part.bytes.size() : 0;
        return bytes;
    };
    // Allows at most 15 more bytes of postings for the second entry, which has to cover "rstonly".
    // The rest of its words must be found through the page it repeats.
    EXPECT_LT(postingsBytes(repeated), postingsBytes(alone) + 16);
    std::string error;
    const std::unique_ptr<BookSearch> search = BookSearch::Open(std::make_shared<MemorySearchParts>(repeated), error);
    ASSERT_TRUE(search) << error;
    for (const char* query : {"asyncio.gather", "running tasks", "\"tasks concurrently\""}) {
        std::vector<std::string> found;
        for (const SearchHit& hit : search->Find(query, 5).hits)
            found.push_back(hit.path);
        // Compares the whole list, so the page has to come first and each path may appear only
        // once.
        EXPECT_EQ(found, (std::vector<std::string>{"task.html", "task.rst.txt"})) << query;
    }
    ASSERT_EQ(search->Find("rstonly", 5).hits.size(), 1u);
    EXPECT_EQ(search->Find("rstonly", 5).hits[0].path, "task.rst.txt");
}

// Books made with earlier layouts keep being searched: the first (every
// term's postings offset stored, a repeating text file's postings all
// written) and the second. The parts were written by each version's writer:
// each a line "NAME SIZE", the bytes and a line end.
TEST(SearchParts, ReadsEarlierLayouts)
{
    const struct {
        const char* file;
        std::size_t parts;
        const char* textFileWord;  // a word the text file holds and its page does not
    } layouts[] = {{"/search-parts-version-1.bin", 4, "rstonly"}, {"/search-parts-version-2.bin", 4, nullptr}};
    for (const auto& layout : layouts) {
        // Binary mode, since translated line ends would change the bytes and no longer match the
        // stored sizes.
        std::ifstream file(std::string(PW_SEARCH_TEST_DATA) + layout.file, std::ios::binary);
        ASSERT_TRUE(file) << layout.file;
        std::vector<SearchPart> parts;
        std::string name;
        std::size_t size = 0;
        // Reading a name skips white space first, which also takes the line end left after the
        // previous part's bytes. After the last part the read fails and ends the loop.
        while (file >> name >> size) {
            // Takes exactly the one line end after the size. Without it the bytes would start one
            // too early; skipping all white space instead could swallow bytes of the part itself.
            file.get();
            SearchPart& part = parts.emplace_back(SearchPart{name, std::vector<std::uint8_t>(size)});
            file.read(reinterpret_cast<char*>(part.bytes.data()), std::streamsize(size));
        }
        ASSERT_EQ(parts.size(), layout.parts) << layout.file;
        std::string error;
        const std::unique_ptr<BookSearch> search = BookSearch::Open(std::make_shared<MemorySearchParts>(parts), error);
        ASSERT_TRUE(search) << layout.file << ": " << error;
        const SearchResults gather = search->Find("asyncio gather", 5);
        ASSERT_EQ(gather.hits.size(), 3u) << layout.file;
        EXPECT_EQ(gather.hits[0].path, "library\\asyncio-task.html") << layout.file;
        EXPECT_NE(gather.hits[0].snippet.find("gather"), std::string::npos) << layout.file;
        EXPECT_EQ(search->Find("\"tasks concurrently\"", 5).hits.size(), 2u) << layout.file;
        // at(0) throws on an empty list, which fails the test instead of reading past the end.
        EXPECT_EQ(search->Find("zipfile", 5).hits.at(0).path, "library\\zipfile.html") << layout.file;
        // A null word skips the check for the second layout.
        if (layout.textFileWord) {
            EXPECT_EQ(search->Find(layout.textFileWord, 5).hits.at(0).path, "_sources\\library\\asyncio-task.rst.txt");
        }
    }
}

TEST(SearchParts, QuotedPhrasesMustStandTogether)
{
    // Other pages hold "context" too, but only functions.html has "of" right after it, in "The
    // context of a call".
    EXPECT_EQ(PathsFound("\"context of\""), std::vector<std::string>{"library\\functions.html"});
    // datamodel.html and genindex-all.html hold both words, but never "manager" directly followed
    // by "context", so the order inside the quotes counts.
    EXPECT_TRUE(PathsFound("\"manager context\"").empty());
    EXPECT_TRUE(PathsFound("nowhere").empty());
}

TEST(SearchParts, SnippetsComeFromTheKeptTextOrTheTextFile)
{
    const SearchResults results = Fixture().Find("needle", 5);
    ASSERT_EQ(results.hits.size(), 1u);
    const SearchHit& hit = results.hits[0];
    ASSERT_EQ(hit.marks.size(), 1u);
    // A mark's offset counts from the start of the snippet, not of the page's text.
    EXPECT_EQ(hit.snippet.substr(hit.marks[0].offset, hit.marks[0].length), "needle");
    // A hit keeps the full title, while suggestions drop the shared tail " — Docs".
    EXPECT_EQ(hit.title, "Long page \u2014 Docs");

    auto source = FixtureSource();
    std::string error;
    const std::unique_ptr<BookSearch> search = BookSearch::Open(source, error);
    ASSERT_TRUE(search) << error;
    for (const SearchHit& found : search->Find("asyncio.gather", 5).hits) {
        if (found.path.ends_with(".txt")) {
            EXPECT_EQ(found.snippet, "Running tasks concurrently from the text file.");
        }
    }
    // Shows two things: the text file was among the hits and its file was read, which the loop
    // alone would not notice, and the snippet of the HTML page needed no file of the book.
    EXPECT_EQ(source->files, std::set<std::string>{"_sources\\library\\asyncio-task.rst.txt"});
}

TEST(SearchParts, AQueryReadsTheHeadItsTermsTheirPostingsAndTheTextOfItsHits)
{
    std::vector<FixturePage> many;
    std::vector<std::string> paths, bodies;
    for (int i = 0; i < 400; ++i) {
        paths.push_back("page" + std::to_string(i) + ".html");
        std::string body = "word" + std::to_string(i);
        // Gives each page eight terms of its own: page 123 gets term984 to term991. The 400 pages
        // make 3200 such terms, enough to spread over several term blocks.
        for (int k = 0; k < 8; ++k)
            body += " term" + std::to_string(i * 8 + k);
        // Adds bulk for the text blocks. There are 50 such words, each on eight pages; page 123
        // repeats "common23" 40 times.
        bodies.push_back(body + " " + Repeated("common" + std::to_string(i % 50) + " ", 40));
    }
    // A separate loop, because the c_str() pointers must be taken once paths has stopped growing:
    // a push_back that reallocates can move the characters of short strings.
    for (int i = 0; i < 400; ++i)
        many.push_back({paths[std::size_t(i)].c_str(), "Page", bodies[std::size_t(i)]});
    const std::vector<SearchPart> parts = FixtureParts(many);
    // The added dot counts the parts named with a suffix and leaves out one named exactly like the
    // kind.
    const auto count = [&](std::string_view kind) {
        return std::count_if(parts.begin(), parts.end(),
                             [&](const SearchPart& p) { return p.name.starts_with(std::string(kind) + "."); });
    };
    // With several blocks of each kind, reading one can be told from reading them all.
    ASSERT_GT(count(SearchTermsName), 2);
    ASSERT_GT(count(SearchTextName), 2);
    auto source = std::make_shared<CountingParts>(parts);
    std::string error;
    const std::unique_ptr<BookSearch> search = BookSearch::Open(source, error);
    ASSERT_TRUE(search) << error;
    // Opening reads the head and nothing else; the other parts wait for a query.
    EXPECT_EQ(source->read, std::set<std::string>{std::string(SearchHeadName)});
    const SearchResults results = search->Find("word123", 10);
    ASSERT_EQ(results.hits.size(), 1u);
    EXPECT_EQ(results.hits[0].path, "page123.html");
    // The head, the term blocks of the word and of its anchor name, one
    // postings block, one text block: 5 of the index's entries.
    EXPECT_EQ(source->read.size(), 5u);
    EXPECT_GT(parts.size(), 10u);
}

TEST(SearchParts, SuggestsTitlesByPrefixWithoutTheirSharedTail)
{
    // The start of the title, the start of a later word, and a match across words despite case and
    // a doubled space. "Tas" gives one suggestion although the text copy's title contains "task".
    for (const char* typed : {"cor", "Tas", "coroutines  and"}) {
        const std::vector<SearchSuggestion> suggestions = Fixture().Suggest(typed, 5);
        ASSERT_EQ(suggestions.size(), 1u) << typed;
        EXPECT_EQ(suggestions[0].title, "Coroutines and Tasks");
        EXPECT_EQ(suggestions[0].path, "library\\asyncio-task.html");
    }
    // Titles that start with the typed text come before those with a word that does.
    const std::vector<SearchSuggestion> data = Fixture().Suggest("da", 5);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].title, "Data model");
    // Only the last " — Docs" is dropped; the dash inside the title stays.
    const std::vector<SearchSuggestion> starting = Fixture().Suggest("Z", 5);
    ASSERT_EQ(starting.size(), 1u);
    EXPECT_EQ(starting[0].title, "zipfile \u2014 Work with archives");
    EXPECT_TRUE(Fixture().Suggest("", 5).empty());
}

TEST(SearchParts, QueriesSplitAsTheIndexDoes)
{
    // The three Chinese characters become two overlapping pairs, and the dots and the apostrophe
    // stay inside their terms while the brackets go.
    const SearchQueryTerms read = ReadSearchQuery("os.path.join() \"Context  Manager\" \u6570\u636e\u5e93 don't");
    std::vector<std::string> terms;
    for (const QueryTerm& term : read.terms)
        terms.push_back(term.term);
    EXPECT_EQ(terms, (std::vector<std::string>{"os.path.join", "context", "manager", "\u6570\u636e", "\u636e\u5e93",
                                               "don't"}));
    // Six terms in four groups: the identifier, the quoted phrase, the Chinese word and "don't".
    // The vector quoted has one entry per group, not per term.
    EXPECT_EQ(read.groups, 4u);
    EXPECT_EQ(read.quoted, (std::vector<bool>{false, true, false, false}));
}

TEST(SearchParts, RefusesADamagedHeadWithTheReason)
{
    std::vector<SearchPart> parts = FixtureParts(Pages);
    SearchPart& head = *std::find_if(parts.begin(), parts.end(),
                                     [](const SearchPart& p) { return p.name == SearchHeadName; });
    // A copy, because the loop below overwrites head.bytes, which refers into parts.
    const std::vector<std::uint8_t> good = head.bytes;
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* named;
    } cases[] = {
        {"no magic", {'P', 'W', 'S', 'X', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "does not start with"},
        {"a later version", {'P', 'W', 'S', 'H', 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "version 3"},
        {"cut", std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)), "(offset "},
        {"bytes after",
         [&] {
             auto longer = good;
             longer.push_back(0);
             return longer;
         }(),
         "follow"},
        {"too many pages",
         [&] {
             auto more = good;
             // Index 8 is the first byte after the four letters and the four bytes of the version.
             // The head keeps its length, so the refusal must come from comparing the count with
             // the bytes there are.
             more[8] = 0xFF;
             more[9] = 0xFF;
             return more;
         }(),
         "cannot fit"},
    };
    for (const auto& c : cases) {
        head.bytes = c.bytes;
        // New for each case, so a message left by the one before cannot satisfy the checks.
        std::string error;
        EXPECT_FALSE(BookSearch::Open(std::make_shared<MemorySearchParts>(parts), error)) << c.what;
        EXPECT_NE(error.find("\"SearchHead\""), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SearchParts, ADamagedBlockFindsNothingAndAMissingIndexIsNoError)
{
    std::vector<SearchPart> parts = FixtureParts(Pages);
    for (SearchPart& part : parts) {
        // Cuts every postings part to a third and leaves the head whole. Open reads only the head,
        // so it still succeeds and the damage first shows in Find, which then returns no hits.
        if (part.name.starts_with(SearchPostingsName))
            part.bytes.resize(part.bytes.size() / 3);
    }
    std::string error;
    const std::unique_ptr<BookSearch> search = BookSearch::Open(std::make_shared<MemorySearchParts>(parts), error);
    ASSERT_TRUE(search) << error;
    EXPECT_TRUE(search->Find("zipfile", 5).hits.empty());

    // A null result with an empty error means the book has no index; a damaged one gives null with
    // a message. Callers can tell the two apart by the error.
    EXPECT_FALSE(BookSearch::Open(std::make_shared<MemorySearchParts>(std::vector<SearchPart>{}), error));
    EXPECT_TRUE(error.empty()) << error;
}

// Books made before the index in parts keep their whole-text index, in
// parts of its own; Open reads it when there is no head.
TEST(SearchParts, BooksWithTheWholeTextIndexStillSearch)
{
    std::string error;
    // Two writers make two separate indexes of one page each, stored as "SearchIndex" and
    // "SearchIndex.2".
    SearchIndexWriter first, second;
    first.AddPage("a.html", "Apples", "red fruit");
    second.AddPage("b.html", "Bananas", "yellow fruit");
    const std::unique_ptr<BookSearch> search = BookSearch::Open(
        std::make_shared<MemorySearchParts>(std::vector<SearchPart>{{"SearchIndex", std::move(first).Bytes()},
                                                                    {"SearchIndex.2", std::move(second).Bytes()}}),
        error);
    ASSERT_TRUE(search) << error;
    // One page from each index, so the total is counted across both.
    EXPECT_EQ(search->Find("fruit", 10).total, 2u);
    EXPECT_EQ(search->Find("yellow", 10).hits.at(0).path, "b.html");
    ASSERT_EQ(search->Suggest("ban", 5).size(), 1u);

    // Too short to be an index, but present, so unlike a missing one it must be reported by name.
    std::vector<SearchPart> damaged{{"SearchIndex", {'P', 'W', 'S'}}};
    EXPECT_FALSE(BookSearch::Open(std::make_shared<MemorySearchParts>(damaged), error));
    EXPECT_NE(error.find("\"SearchIndex\""), std::string::npos) << error;
}

}  // namespace
}  // namespace pw
