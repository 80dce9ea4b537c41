// Serves a small in-memory book with the browser reader, for driving the
// reader shell in a real browser: prints the address, then serves until
// stopped. Its search finds substrings of page titles and texts. Usage:
//   serve_shell_fixture [--serve [ADDRESS:]PORT] [--quiet MILLISECONDS] [PAGES_FOLDER]
// --quiet: the reader is taken to have left after this silence (also
// before the first request, and after a hidden page's heartbeat).
// PAGES_FOLDER adds the hostile and long pages of that folder
// (tests/serve/pages), their STUN_PORT, TURN_PORT and HTTP_PORT being those
// in $PW_TEST_PORTS ("STUN,TURN,HTTP"); $PW_TEST_NO_COPY set turns Copy off.
#include "FakeBook.h"
#include "starter/serve/ReaderSession.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct Page {
    std::string path, title, text;
};

const std::vector<Page> Pages = {
    {"index.html", "Welcome", "A sample book for the browser reader."},
    {"chapters\\one.html", "Chapter one", "The first chapter tells of a journey to Beijing."},
    {"chapters\\two.html", "第二章 北京", "我们在北京住了三年，每天都去公园散步。"},
    {"long.html", "A long chapter", "Here at last the zebra crosses the road, and another zebra follows."},
};

class SubstringSearch : public pw::BookSearch {
public:
    pw::SearchResults Find(std::string_view query, std::size_t) const override
    {
        pw::SearchResults results;
        for (const Page& page : Pages) {
            const std::size_t at = page.text.find(query);
            const bool inTitle = page.title.find(query) != std::string::npos;
            if (at == std::string::npos && !inTitle)
                continue;
            pw::SearchHit hit{page.path, page.title, page.text, {}, inTitle, 1};
            if (at != std::string::npos)
                hit.marks.push_back({at, query.size()});
            results.hits.push_back(hit);
        }
        results.total = results.hits.size();
        return results;
    }
};

void Replace(std::string& text, const std::string& mark, const std::string& value)
{
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), value);
}

// A page of the pages folder with the test's listener ports filled in.
std::string TestPage(const std::string& folder, const std::string& name)
{
    std::ifstream file(folder + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    std::string page = text.str();
    std::stringstream ports(std::getenv("PW_TEST_PORTS") ? std::getenv("PW_TEST_PORTS") : "9,9,9");
    for (const char* mark : {"STUN_PORT", "TURN_PORT", "HTTP_PORT"}) {
        std::string port;
        std::getline(ports, port, ',');
        Replace(page, mark, port);
    }
    std::string paragraphs;
    for (int i = 1; i <= 150; ++i)
        paragraphs += "<p>Paragraph " + std::to_string(i) + " of a long walk through the plains.</p>\n";
    Replace(page, "PARAGRAPHS", paragraphs);
    return page;
}

// A 32 x 32, 256-colour icon image: a white cross on the accent colour.
std::string SampleIcon()
{
    std::string image(2216, '\0');
    const auto put32 = [&image](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            image[at + i] = static_cast<char>(value >> (8 * i));
    };
    put32(0, 40);  // header size
    put32(4, 32);  // width
    put32(8, 64);  // height: colours and mask
    put32(12, 1 | 8 << 16);  // one plane, 8 bits a pixel
    put32(40, 0x636ea1);  // colour 0: #636ea1 (blue, green, red, 0)
    put32(44, 0xffffff);  // colour 1: white
    for (std::size_t y = 0; y < 32; ++y)
        for (std::size_t x = 0; x < 32; ++x)
            image[1064 + 32 * y + x] = (x >= 14 && x < 18) || (y >= 14 && y < 18) ? 1 : 0;
    return image;  // the mask is zero: every pixel shows
}

pw::testing::FakeBook SampleBook(const char* pagesFolder)
{
    pw::testing::FakeBook book;
    book.settings.switches["Copy"] = !std::getenv("PW_TEST_NO_COPY");
    for (const Page& page : Pages)
        book.files[page.path] = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + page.title
                                + "</title></head><body><h1>" + page.title + "</h1><p>" + page.text
                                + "</p><p><img src=\"" + (page.path == "index.html" ? "" : "../")
                                + "pics/logo.svg\" alt=\"logo\"></p></body></html>";
    if (pagesFolder)  // in place of the plain long page
        for (const char* name : {"leaks.html", "long.html"})
            book.files[name] = TestPage(pagesFolder, name);
    book.files["pics\\logo.svg"] =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"60\"><rect width=\"120\" height=\"60\" "
        "fill=\"#636ea1\"/><text x=\"60\" y=\"38\" fill=\"#fff\" text-anchor=\"middle\" "
        "font-size=\"20\">logo</text></svg>";
    book.records["SearchIndex"] = "fake";
    book.iconImage = SampleIcon();
    book.settings.title = "Sample Book";
    book.settings.startFile = "index.html";
    book.settings.showToc = book.settings.enableToc = true;
    book.settings.author = "A. Author";
    book.settings.bookId = "{00000000-0000-0000-0000-000000000001}";
    book.settings.homePage = "www.example.org";
    book.toc = {{"Welcome", "index.html", {}},
                {"A long chapter", "long.html", {}},
                {"Chapters",
                 "",
                 {{"Chapter one", "chapters\\one.html#journey", {}}, {"第二章 北京", "chapters\\two.html", {}}}}};
    return book;
}

}  // namespace

int main(int argc, char* argv[])
{
    const char* pagesFolder = nullptr;
    pw::StarterOptions options;
    pw::serve::ReaderTimes times;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--serve" && i + 1 < argc)
            options.serve = argv[++i];
        else if (name == "--quiet" && i + 1 < argc)
            times.firstVisit = times.quiet = times.quietHidden = std::chrono::milliseconds(std::atol(argv[++i]));
        else
            pagesFolder = argv[i];
    }
    const pw::testing::FakeBook book = SampleBook(pagesFolder);
    setenv("BROWSER", "true", 0);  // the address is printed; a test opens it
    return pw::serve::RunReaderSession(
        book, options, [](const pw::BookArchive&, std::string&) { return std::make_unique<SubstringSearch>(); }, times);
}
