// The shelf over real books: what the catalogue lists, what each book
// serves under its id, search across books, books coming, going and being
// replaced while the shelf runs, the prefix, and the hostile requests a
// book served alone meets.
#include "HttpExchange.h"
#include "shelf/ShelfServer.h"
#include "starter/serve/HttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace pw::shelf {
namespace {

namespace fs = std::filesystem;
using serve::HttpRequest;
using serve::HttpResponse;

// Books built once for every test: the sample for Linux and for Windows,
// another book, and a second edition of the Linux one (same BookId).
class ShelfTest : public ::testing::Test {
protected:
    // Runs once, before the first test. The tests copy these builds into a folder of their own and
    // alter only the copies, so a test that wrote to a file directly under built_ would change
    // what later tests start from.
    static void SetUpTestSuite()
    {
        // A writable array rather than a string literal, because mkdtemp replaces the six X's in
        // place; the finished name can be read from it only after the call.
        char pattern[] = "/tmp/pw-shelf-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        built_ = pattern;
        // Build appends these options to a shell command as they stand, so a title with spaces
        // needs its own single quotes here.
        Build("garden", "--book-id garden-linux --title 'Kitchen Garden' --author Ada");
        Build("garden-win", "--book-id garden-windows --title 'Garden for Windows' --platform windows");
        Build("extra", "--book-id garden-extra --title 'Extra Garden'");
        Build("garden-second", "--book-id garden-linux --title 'Kitchen Garden, Second Edition'");
    }
    static void TearDownTestSuite() { fs::remove_all(built_); }
    // Runs the pwbook tool through the shell on the one sample source, so the books differ only by
    // their options. The Windows build is later picked up as garden-win.exe, though the name
    // passed here has no ending.
    static void Build(const std::string& name, const std::string& options)
    {
        const std::string command = std::string("'") + PW_PWBOOK + "' build '" + PW_SAMPLE_SOURCE + "' -o '"
                                    + (built_ / name).string() + "' --toc auto --quiet " + options;
        // A failed assertion leaves only this function, so the caller still goes on to build the
        // remaining books.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // A fresh shelf folder: the two books, a book cut short and a file that
    // is no book.
    void SetUp() override
    {
        // The folder takes the running test's name, which keeps tests apart. It lies inside
        // built_, so the removal at the end of the suite also clears a folder left behind.
        shelf_ = built_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(shelf_);
        fs::copy_file(built_ / "garden", shelf_ / "garden");
        fs::copy_file(built_ / "garden-win.exe", shelf_ / "garden-win.exe");
        // Only the last 100 bytes are dropped, so the file still begins exactly like a good book
        // and has to be found damaged by what is missing at its end.
        const std::string whole = Read(built_ / "garden");
        Write(shelf_ / "cut-short", whole.substr(0, whole.size() - 100));
        Write(shelf_ / "notes.txt", "Not a book.\n");
    }
    void TearDown() override { fs::remove_all(shelf_); }

    // A file that cannot be opened reads as an empty string, not as an error.
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Truncates and rewrites an existing file in place, unlike a rename, which puts another file
    // under the name. The temporary stream closes at the end of the statement, so the bytes are
    // written out before a test sends its next request.
    static void Write(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static inline fs::path built_;
    fs::path shelf_;
};

// A GET of `target` answered in-process.
HttpResponse Ask(ShelfServer& server, const std::string& target)
{
    // Filled in as if already parsed, with the header name in lower case; no socket is involved.
    // The tests that use this give the server an empty list as its last argument, and this made-up
    // host is answered.
    HttpRequest request;
    request.method = "GET";
    request.target = target;
    request.version = "HTTP/1.1";
    request.headers = {{"host", "shelf.example"}};
    return server.Respond(request);
}

// The part of the body that the response stands for. A length of 0 means up to the end: with 1000
// bytes, offset 200 and length 0, the last 800 are returned. The offset must not exceed the body's
// size, or the subtraction wraps around.
std::string Body(const HttpResponse& response)
{
    if (!response.body)
        return {};
    const std::size_t length = response.length ? response.length : response.body->size() - response.offset;
    return std::string(response.body->begin() + static_cast<std::ptrdiff_t>(response.offset),
                       response.body->begin() + static_cast<std::ptrdiff_t>(response.offset + length));
}

// Compares names exactly, including case, and returns the first match. A missing header gives an
// empty string, so a check that some text is absent from a header proves nothing unless the header
// is also shown to be there.
std::string HeaderOf(const HttpResponse& response, const std::string& name)
{
    for (const auto& [header, value] : response.headers)
        if (header == name)
            return value;
    return {};
}

TEST_F(ShelfTest, CatalogueListsEveryBookAndEachDamagedFileWithItsReason)
{
    ShelfBooks books({shelf_.string()}, "", {});
    ShelfServer server(books, "", {});
    const std::string json = Body(Ask(server, "/catalog.json"));
    const std::string html = Body(Ask(server, "/"));
    struct Case {
        const char* what;
        std::string inJson;
        std::string inPage;
    };
    // The first case pins a whole catalogue entry, with the size taken from the file since it
    // depends on the build. The damaged files are matched only up to where the detailed reason
    // begins.
    for (const Case& c : std::vector<Case>{
             {"the Linux book",
              "{\"bookId\":\"garden-linux\",\"title\":\"Kitchen Garden\",\"author\":\"Ada\",\"signer\":\"\",\"size\":"
                  + std::to_string(fs::file_size(shelf_ / "garden"))
                  + ",\"entryCount\":10,\"file\":\"garden\","
                    "\"url\":\"/b/garden-linux/\",\"iconUrl\":\"/b/garden-linux/icon\"}",
              "<a href=\"/b/garden-linux/\">"},
             {"the Windows book", "\"bookId\":\"garden-windows\",\"title\":\"Garden for Windows\"",
              "<a href=\"/b/garden-windows/\">"},
             {"a book cut short", "\"file\":\"cut-short\",\"damaged\":\"cut-short is not a Pagewright book: ",
              "Not served: cut-short is not a Pagewright book"},
             {"a file that is no book", "\"file\":\"notes.txt\",\"damaged\":\"notes.txt is not a Pagewright book",
              "Not served: notes.txt is not a Pagewright book"},
         }) {
        EXPECT_NE(json.find(c.inJson), std::string::npos) << c.what << "\n" << json;
        EXPECT_NE(html.find(c.inPage), std::string::npos) << c.what;
    }
    EXPECT_EQ(json.find(shelf_.string()), std::string::npos) << "the server's folder is never named";
    EXPECT_NE(html.find("2 books, 2 not served"), std::string::npos);
}

TEST_F(ShelfTest, EachBookIsServedUnderItsIdAsABookServedAlone)
{
    ShelfBooks books({shelf_.string()}, "", {});
    ShelfServer server(books, "", {});
    // An empty inBody is found in any body, even an empty one, so those cases check the status
    // alone.
    struct Case {
        std::string target;
        int status;
        std::string inBody;
    };
    for (const Case& c : std::vector<Case>{
             {"/b/garden-linux/", 200, "shell.js"},
             {"/b/garden-windows/book/index.html", 200, "<script src=\"/b/garden-windows/guard.js\"></script>"},
             {"/b/garden-linux/book/Chapters/1-soil.html", 200, "</html>"},
             {"/b/garden-linux/info", 200, "\"BookId\":\"garden-linux\""},
             {"/b/garden-linux/pages", 200, "\"base\":\"/b/garden-linux\""},
             {"/b/garden-windows/search?q=tomato", 200, "\"path\":\"index.html\""},
             {"/b/garden-linux/suggest?q=kitchen", 200, "\"suggestions\":[{"},
             {"/b/garden-linux/guard.js", 200, "(0, "},
             {"/b/garden-linux", 301, ""},
             {"/b/no-such-book/", 404, ""},
             {"/b/cut-short/", 404, ""},
             {"/b/garden-linux/book/no-such-page.html", 404, ""},
             {"/nowhere", 404, ""},
         }) {
        const HttpResponse answer = Ask(server, c.target);
        EXPECT_EQ(answer.status, c.status) << c.target;
        EXPECT_NE(Body(answer).find(c.inBody), std::string::npos) << c.target;
    }
    // The slash matters: without it a browser would resolve a page's relative addresses against
    // /b/ instead of /b/garden-linux/.
    EXPECT_EQ(HeaderOf(Ask(server, "/b/garden-linux"), "Location"), "/b/garden-linux/");
}

// Every page is an opaque origin: it can reach neither the catalogue's
// storage nor another book's.
TEST_F(ShelfTest, BookFilesAreSandboxedWithoutTheirOrigin)
{
    ShelfBooks books({shelf_.string()}, "", {});
    ShelfServer server(books, "", {});
    for (const std::string target : {"/b/garden-linux/book/index.html", "/b/garden-windows/book/style.css",
                                     "/b/garden-linux/book/images/tomato.svg"}) {
        const std::string policy = HeaderOf(Ask(server, target), "Content-Security-Policy");
        // Also proves that the header is present; the next check alone would pass on an empty
        // policy.
        EXPECT_NE(policy.find("; sandbox"), std::string::npos) << target;
        EXPECT_EQ(policy.find("allow-same-origin"), std::string::npos) << target;
    }
    // Scriptable pictures run no script at all.
    EXPECT_TRUE(HeaderOf(Ask(server, "/b/garden-linux/book/images/tomato.svg"), "Content-Security-Policy")
                    .ends_with("; sandbox"));
}

TEST_F(ShelfTest, SearchAcrossTheShelfNamesEachHitsBook)
{
    ShelfBooks books({shelf_.string()}, "", {});
    ShelfServer server(books, "", {});
    const std::string answer = Body(Ask(server, "/search?q=tomato"));
    for (const std::string named : {"{\"bookId\":\"garden-linux\",\"bookTitle\":\"Kitchen Garden\",\"path\":",
                                    "{\"bookId\":\"garden-windows\",\"bookTitle\":\"Garden for Windows\",\"path\":"})
        EXPECT_NE(answer.find(named), std::string::npos) << answer;
    // An empty query is an error, whereas a query that matches nothing is a normal answer with an
    // empty list of hits.
    EXPECT_NE(Body(Ask(server, "/search?q=")).find("\"error\""), std::string::npos);
    EXPECT_NE(Body(Ask(server, "/search?q=zzzzqqqq")).find("\"hits\":[]"), std::string::npos);
}

TEST_F(ShelfTest, BooksAddedAndRemovedShowWithoutARestart)
{
    ShelfBooks books({shelf_.string()}, "", {});
    ShelfServer server(books, "", {});
    // Asked before the file exists, so the shelf has already answered once without this book and
    // must notice the new file afterwards.
    EXPECT_EQ(Ask(server, "/b/garden-extra/").status, 404);
    fs::copy_file(built_ / "extra", shelf_ / "extra");
    EXPECT_NE(Body(Ask(server, "/catalog.json")).find("\"bookId\":\"garden-extra\""), std::string::npos);
    EXPECT_EQ(Ask(server, "/b/garden-extra/book/index.html").status, 200);
    fs::remove(shelf_ / "extra");
    // The page is requested straight after the removal, before the catalogue, so the page request
    // itself has to notice that the file is gone.
    EXPECT_EQ(Ask(server, "/b/garden-extra/book/index.html").status, 404);
    EXPECT_EQ(Body(Ask(server, "/catalog.json")).find("garden-extra"), std::string::npos);
}

TEST_F(ShelfTest, ABookReplacedWhileReadIsServedWholeFromOneFileOrNotAtAll)
{
    ShelfBooks books({shelf_.string()}, "", {});
    ShelfServer server(books, "", {});
    // Reads from the book first, so the shelf has already used the old file when it is replaced.
    ASSERT_NE(Body(Ask(server, "/b/garden-linux/info")).find("\"Title\":\"Kitchen Garden\""), std::string::npos);
    const std::string firstTag = HeaderOf(Ask(server, "/b/garden-linux/book/index.html"), "ETag");
    // A new edition moved over the old one: every answer is the new book's.
    fs::copy_file(built_ / "garden-second", shelf_ / ".garden.new");
    // A rename within one folder swaps the file in a single step, so the name garden never refers
    // to a half-copied book.
    fs::rename(shelf_ / ".garden.new", shelf_ / "garden");
    EXPECT_NE(Body(Ask(server, "/b/garden-linux/info")).find("Second Edition"), std::string::npos);
    EXPECT_EQ(Ask(server, "/b/garden-linux/book/index.html").status, 200);
    // Cut short in place: listed as damaged, and none of its bytes served.
    const std::string whole = Read(shelf_ / "garden");
    // Here the same file shrinks under the shelf, where the rename above left the old file's bytes
    // untouched.
    Write(shelf_ / "garden", whole.substr(0, whole.size() / 2));
    EXPECT_EQ(Ask(server, "/b/garden-linux/book/index.html").status, 404);
    EXPECT_NE(Body(Ask(server, "/catalog.json")).find("\"file\":\"garden\",\"damaged\":"), std::string::npos);
    EXPECT_FALSE(firstTag.empty());
}

TEST_F(ShelfTest, NoMoreBooksThanTheBoundStayOpen)
{
    ShelfBooks books({shelf_.string()}, "", {.maxOpenBooks = 1});
    ShelfServer server(books, "", {});
    // The targets alternate between the two books, so with a bound of 1 each change of book has to
    // close the other. The search covers both books in one request and must still end with one
    // open.
    for (const std::string target : {"/b/garden-linux/book/index.html", "/b/garden-windows/book/index.html",
                                     "/b/garden-linux/info", "/search?q=tomato"}) {
        EXPECT_EQ(Ask(server, target).status, 200) << target;
        EXPECT_EQ(books.OpenCount(), 1u) << target;
    }
}

TEST_F(ShelfTest, ThePrefixIsInEveryAddressTheShelfWrites)
{
    std::string prefix, error;
    // Normalising adds the leading slash and drops the trailing one: "docs/" becomes "/docs",
    // ready to be put in front of addresses such as "/b/garden-linux/".
    ASSERT_TRUE(NormalPrefix("docs/", prefix, error));
    ASSERT_EQ(prefix, "/docs");
    ShelfBooks books({shelf_.string()}, prefix, {});
    ShelfServer server(books, prefix, {});
    struct Case {
        std::string target;
        int status;
        std::string inBody;
    };
    // The prefix has to end at a slash or at the end of the target: "/docsb/garden-linux/" begins
    // with "/docs" but is not under it. Addresses without the prefix are not found either.
    for (const Case& c : std::vector<Case>{
             {"/docs/catalog.json", 200, "\"url\":\"/docs/b/garden-linux/\",\"iconUrl\":\"/docs/b/garden-linux/icon\""},
             {"/docs/", 200, "<a href=\"/docs/b/garden-linux/\">"},
             {"/docs/", 200, "<script src=\"/docs/shelf.js\" defer>"},
             {"/docs/b/garden-linux/book/index.html", 200, "<script src=\"/docs/b/garden-linux/guard.js\">"},
             {"/docs/b/garden-linux/pages", 200, "\"base\":\"/docs/b/garden-linux\""},
             {"/docs/search?q=tomato", 200, "\"bookId\":\"garden-linux\""},
             {"/docs", 301, ""},
             {"/catalog.json", 404, ""},
             {"/b/garden-linux/", 404, ""},
             {"/docsb/garden-linux/", 404, ""},
         }) {
        const HttpResponse answer = Ask(server, c.target);
        EXPECT_EQ(answer.status, c.status) << c.target;
        EXPECT_NE(Body(answer).find(c.inBody), std::string::npos) << c.target;
    }
    // The prefix is written into HTML attributes and JSON strings, as the cases above show, where
    // a double quote would end the value early.
    for (const std::string bad : {"/a/../b", "/a b", "/a\"b"})
        EXPECT_FALSE(NormalPrefix(bad, prefix, error)) << bad;
}

// The hostile requests a book served alone meets, against a book of the
// shelf over a real socket, and what only a shelf could be asked.
TEST_F(ShelfTest, HostileRequestsGetWhatABookServedAloneGives)
{
    ShelfBooks books({shelf_.string()}, "", {});
    // Empty at first because of a circle: the shelf server needs the host with its port, and the
    // port is known only once the HTTP server listens. The handler holds a reference to this
    // pointer, so it must be filled before Run starts.
    std::unique_ptr<ShelfServer> routes;
    serve::HttpServer http([&routes](const HttpRequest& request) { return routes->Respond(request); });
    std::string error;
    // Port 0 lets the system pick a free one. This is the last fatal assertion in the test:
    // returning early once the thread runs would destroy it unjoined and end the whole program.
    ASSERT_TRUE(http.Listen("127.0.0.1", 0, error)) << error;
    const std::string host = "127.0.0.1:" + std::to_string(http.Port());
    routes = std::make_unique<ShelfServer>(books, "", std::vector<std::string>{host});
    std::thread thread([&http] { http.Run(); });
    std::vector<serve::httptest::HostileCase> cases = serve::httptest::SharedHostileCases("/b/garden-linux",
                                                                                          "CHAPTERS/1-SOIL.HTML");
    const std::vector<serve::httptest::HostileCase> own = {
        {"a book by dot-dot", "GET /b/../etc/passwd HTTP/1.1\r\nHost: HOST\r\n\r\n", 404},
        {"a book by encoded dot-dot", "GET /b/%2e%2e%2f%2e%2e%2fetc/ HTTP/1.1\r\nHost: HOST\r\n\r\n", 404},
        {"a damaged file by name", "GET /b/cut-short/book/index.html HTTP/1.1\r\nHost: HOST\r\n\r\n", 404},
        {"the catalogue written to", "POST /catalog.json HTTP/1.1\r\nHost: HOST\r\n\r\n", 405},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    // Taken by copy, since the marks in the request are replaced below.
    for (serve::httptest::HostileCase c : cases) {
        // COOKIELF has to come before COOKIE, which is its beginning; the other way round would
        // leave a stray "LF" in the request. The search minds case, so in "Host: HOST" only the
        // second word is replaced. No value may contain its own mark, or the inner loop would not
        // end.
        for (const auto& [mark, value] :
             std::vector<std::pair<std::string, std::string>>{{"HOST", host}, {"COOKIELF", ""}, {"COOKIE", ""}})
            for (std::size_t at; (at = c.request.find(mark)) != std::string::npos;)
                c.request.replace(at, mark.size(), value);
        EXPECT_EQ(serve::httptest::StatusOf(serve::httptest::Exchange(http.Port(), c.request)), c.status) << c.name;
    }
    // Stop comes first because join waits for Run to return.
    http.Stop();
    thread.join();
}

}  // namespace
}  // namespace pw::shelf
