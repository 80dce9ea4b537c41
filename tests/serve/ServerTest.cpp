// The browser reader's server over a fake book: what it serves, and how it
// meets hostile requests and clients.
#include "FakeBook.h"
#include "HttpExchange.h"
#include "starter/serve/BookServer.h"
#include "starter/serve/HttpServer.h"
#include "starter/serve/ReaderSession.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace pw::serve {
namespace {

using namespace std::chrono_literals;
using namespace httptest;

// Runs an HttpServer with a BookServer behind it over loopback and checks its answers for a small
// fake book. RunningServer binds one port for the shell and one for the book's pages and serves
// both from its own thread. Get and Filled build requests with the right host and session cookie,
// Exchange sends them, and heartbeats and closes come back through atomic counters. The validator
// test calls BookServer directly, without sockets.
const std::string Session = "0123456789abcdef0123456789abcdef";
// Part of the opening address, where it is traded for the session cookie. It differs from Session,
// so a test can show that the one is not taken for the other.
const std::string OpenKey = "fedcba9876543210fedcba9876543210";

std::vector<BookTocNode> SampleToc()
{
    // The picture's path has the backslash of the book's own file names; the contents sent to
    // clients must show it as pics/a.png. "Group" has no page of its own, only a child.
    return {{"Start", "index.html", {{"Pictures", "pics\\a.png", {}}}}, {"Group", "", {{"第二章", "chap2.html", {}}}}};
}

testing::FakeBook SampleBook()
{
    testing::FakeBook book;
    // index.html declares no charset and chap2.html does, which the Content-Type checks tell
    // apart. Each digit of the picture equals its own offset, so a range can be read off its body:
    // bytes 2-5 are 2345.
    book.files = {{"index.html", "<html><head><title>Home</title></head><body>Hello</body></html>"},
                  {"pics\\a.png", "0123456789"},
                  {"chap2.html", "<html><head><meta charset=\"gb2312\"></head></html>"}};
    // This name is not among the files above, yet a request for it must answer 500, where a name
    // the book does not know answers 404.
    book.damaged = {"broken.html"};
    book.records = {{"SearchIndex", "index"}, {"Splash", "BM splash"}};
    book.settings.title = "Sample";
    book.settings.bookId = "{book-id}";
    book.settings.startFile = "index.html";
    book.toc = SampleToc();
    return book;
}

// A local reader's server on two free ports of 127.0.0.1 (the shell's and
// the pages'), run on a thread of its own.
class RunningServer {
public:
    // The handler looks at routes_ only when a request comes, because BookServer needs the port
    // numbers and these exist only after Listen. Hence the order: bind both ports, fill in the
    // settings, make routes_, and start the thread last, since from then on it may use all of
    // them.
    explicit RunningServer(const BookArchive& book, ServerLimits limits = {}, SearchResults results = {},
                           SearchLoader loader = {})
        : server_([this](const HttpRequest& request) { return routes_->Respond(request); }, limits)
    {
        std::string error;
        // Port 0 lets the system choose a free port, so tests running side by side do not collide.
        // The chosen numbers are read back below.
        EXPECT_TRUE(server_.Listen("127.0.0.1", 0, error)) << error;
        EXPECT_TRUE(server_.Listen("127.0.0.1", 0, error)) << error;
        // A test without a loader of its own gets a search that gives `results`. The lambda keeps
        // a copy, since BookServer may call it after the constructor's arguments are gone.
        if (!loader)
            loader = [results](const BookArchive&, std::string&) {
                return std::make_unique<testing::FakeSearch>(results);
            };
        ServeSettings settings;
        settings.openKey = OpenKey;
        settings.session = Session;
        settings.hosts = {Host(ShellListener), Host(PageListener)};
        settings.heartbeat = [this](bool hidden) { ++(hidden ? hiddenBeats : visibleBeats); };
        settings.close = [this] { ++closes; };
        settings.shellPort = server_.Port(ShellListener);
        settings.pagePort = server_.Port(PageListener);
        routes_ = std::make_unique<BookServer>(book, loader, settings);
        thread_ = std::thread([this] { server_.Run(); });
    }
    ~RunningServer()
    {
        // Stop has to come first, or join would wait for Run without end. Joining here, before the
        // members are destroyed, keeps the thread from using them afterwards; destroying a
        // std::thread that is still joinable would end the program.
        server_.Stop();
        thread_.join();
    }
    // The book's files and the guard are on the pages' port, the rest on the shell's.
    static Listener ListenerOf(std::string_view path)
    {
        // A path shorter than the prefix is compared as it is, so "/" simply goes to the shell's
        // port.
        return path.substr(0, 6) == "/book/" || path.substr(0, 7) == "/guard." ? PageListener : ShellListener;
    }
    std::uint16_t Port(Listener listener = ShellListener) const { return server_.Port(listener); }
    std::string Host(Listener listener = ShellListener) const
    {
        return "127.0.0.1:" + std::to_string(server_.Port(listener));
    }
    std::string Cookie() const
    {
        return "Cookie: other=1; pagewright-" + std::to_string(Port()) + "=" + Session + "\r\n";
    }
    std::size_t Connections() const { return server_.ConnectionCount(); }
    // What the session was told, on the server's thread.
    std::atomic<int> hiddenBeats{0}, visibleBeats{0}, closes{0};

private:
    // Declared before server_ and so destroyed after it, because the handler held by server_ uses
    // it.
    std::unique_ptr<BookServer> routes_;
    HttpServer server_;
    std::thread thread_;
};

// GET `path` on the port that serves it, with the session cookie.
std::string Get(const RunningServer& server, const std::string& path, const std::string& extra = {})
{
    const Listener listener = RunningServer::ListenerOf(path);
    // `extra` must be whole header lines, each with its CRLF; the blank line that ends the head
    // follows them.
    return Exchange(server.Port(listener), "GET " + path + " HTTP/1.1\r\nHost: " + server.Host(listener) + "\r\n"
                                               + server.Cookie() + extra + "\r\n");
}

// `request` with "HOST" and "PAGEHOST" for the server's addresses (HOST on
// `listener`), "COOKIE" and "COOKIELF" for the session cookie's header and
// "SHELLPORT" for the shell's port.
std::string Filled(const RunningServer& server, std::string request, Listener listener)
{
    // The order matters: PAGEHOST contains HOST, and COOKIELF contains COOKIE, so the longer marks
    // must be filled first. Otherwise PAGEHOST would become PAGE followed by an address.
    const std::vector<std::pair<std::string, std::string>> fills = {
        {"PAGEHOST", server.Host(PageListener)},
        {"HOST", server.Host(listener)},
        {"COOKIELF", "Cookie: pagewright-" + std::to_string(server.Port()) + "=" + Session + "\n"},
        {"COOKIE", server.Cookie()},
        {"SHELLPORT", std::to_string(server.Port())}};
    // Each search begins again at the front, so a value must not contain its own mark or the loop
    // would not end. The cookie's line passes because find tells "Cookie" from "COOKIE".
    for (const auto& [mark, value] : fills)
        for (std::size_t at; (at = request.find(mark)) != std::string::npos;)
            request.replace(at, mark.size(), value);
    return request;
}

// Every request a page or a client on the network could send that must not
// reach a file, or must not be answered at all.
TEST(ServerTest, HostileRequestsGetAClientErrorOrAClosedConnection)
{
    const testing::FakeBook book = SampleBook();
    RunningServer server(book);
    // The routes of this server start at the root, hence the empty base. PICS/A.PNG has to find
    // pics\a.png despite its letter case and its slash.
    std::vector<HostileCase> cases = SharedHostileCases("", "PICS/A.PNG");
    // The wrong cookie differs from the session in its last digit only, and the short one is its
    // first half, so comparing just a part would let them in. A path asked on the port that does
    // not own it answers 404 even with the right cookie.
    const std::vector<HostileCase> own = {
        {"no session cookie", "GET /book/index.html HTTP/1.1\r\nHost: HOST\r\n\r\n", 403},
        {"wrong session cookie",
         "GET /book/index.html HTTP/1.1\r\nHost: HOST\r\nCookie: "
         "pagewright-SHELLPORT=0123456789abcdef0123456789abcdee\r\n\r\n",
         403},
        {"session cut short",
         "GET /book/index.html HTTP/1.1\r\nHost: HOST\r\nCookie: pagewright-SHELLPORT=0123456789abcdef\r\n\r\n", 403},
        {"a page on the shell's origin", "GET /book/index.html HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 404,
         ShellListener},
        {"the shell on the pages' origin", "GET / HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 404},
        {"the contents on the pages' origin", "GET /toc HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 404},
        {"damaged file", "GET /book/broken.html HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 500},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    // Port and HOST both follow the case's listener, so a refusal comes from what the case is
    // about and not from a host that does not fit. StatusOf makes an empty answer 0, the value for
    // a connection closed without one.
    for (const HostileCase& c : cases)
        EXPECT_EQ(StatusOf(Exchange(server.Port(c.listener), Filled(server, c.request, c.listener))), c.status)
            << c.name;
}

TEST(ServerTest, FilesAreServedWithTypesValidatorsAndRanges)
{
    const testing::FakeBook book = SampleBook();
    RunningServer server(book);
    const std::string picture = "/book/pics/a.png";

    const std::string whole = Get(server, picture);
    EXPECT_EQ(StatusOf(whole), 200);
    EXPECT_NE(whole.find("Content-Type: image/png"), std::string::npos);
    EXPECT_NE(whole.find("Content-Security-Policy: default-src 'self'"), std::string::npos);
    EXPECT_EQ(BodyOf(whole), "0123456789");
    // The tag is taken as sent, up to the end of its line, because If-None-Match has to give it
    // back unchanged.
    const std::size_t etagAt = whole.find("ETag: ") + 6;
    const std::string etag = whole.substr(etagAt, whole.find("\r\n", etagAt) - etagAt);

    EXPECT_EQ(StatusOf(Get(server, picture, "If-None-Match: " + etag + "\r\n")), 304);
    struct RangeCase {
        std::string header;
        int status;
        std::string body;
    };
    // The picture has offsets 0 to 9. "-3" means the last three bytes, "8-100" is cut to 8-9, and
    // "10-" begins just past the end, hence 416. A range that ends before it starts, or a list of
    // ranges, is ignored and the whole file goes out with 200.
    for (const RangeCase& c : std::vector<RangeCase>{{"bytes=2-5", 206, "2345"},
                                                     {"bytes=7-", 206, "789"},
                                                     {"bytes=-3", 206, "789"},
                                                     {"bytes=8-100", 206, "89"},
                                                     {"bytes=10-", 416, ""},
                                                     {"bytes=5-2", 200, "0123456789"},
                                                     {"bytes=0-1,4-5", 200, "0123456789"}}) {
        const std::string answer = Get(server, picture, "Range: " + c.header + "\r\n");
        EXPECT_EQ(StatusOf(answer), c.status) << c.header;
        if (c.status != 416) {
            EXPECT_EQ(BodyOf(answer), c.body) << c.header;
        }
    }
    EXPECT_NE(Get(server, picture, "Range: bytes=2-5\r\n").find("Content-Range: bytes 2-5/10"), std::string::npos);
    // A range of another version of the file is not applied.
    EXPECT_EQ(StatusOf(Get(server, picture, "Range: bytes=2-5\r\nIf-Range: \"other\"\r\n")), 200);

    // Pages without a declared charset are UTF-8, as the authoring program reads them.
    EXPECT_NE(Get(server, "/book/index.html").find("text/html; charset=utf-8"), std::string::npos);
    // The CRLF right after text/html shows that no charset was added. One in the header would
    // override the gb2312 that the page declares for itself.
    EXPECT_NE(Get(server, "/book/chap2.html").find("Content-Type: text/html\r\n"), std::string::npos);
}

TEST(ServerTest, PipelinedRequestsAreAnsweredInOrder)
{
    const testing::FakeBook book = SampleBook();
    RunningServer server(book);
    const std::string one = "GET /info HTTP/1.1\r\nHost: " + server.Host() + "\r\n" + server.Cookie() + "\r\n";
    const std::string two = "GET /heartbeat HTTP/1.1\r\nHost: " + server.Host() + "\r\n" + server.Cookie() + "\r\n";
    // The three requests are sent as one string before any answer is read, and Exchange waits for
    // three whole answers. The 204 in the middle has no Content-Length, which WholeAnswers counts
    // as a body of no bytes.
    const std::string answers = Exchange(server.Port(), one + two + one, 3);
    EXPECT_EQ(WholeAnswers(answers), 3u);
    EXPECT_NE(answers.find("204 No Content"), std::string::npos);
    EXPECT_EQ(answers.find("204 No Content\r\nContent-Length"), std::string::npos);  // a 204 has no body to measure
}

TEST(ServerTest, JsonAnswersGiveSettingsContentsSuggestionsAndSearchInTheEnginesOrder)
{
    const testing::FakeBook book = SampleBook();
    SearchResults results;
    // Marks count UTF-8 bytes, not characters: 北京 is six bytes long, so {0, 6} covers the whole
    // second text. In the first text 在 takes bytes 0 to 2 and 北京 the six from 3 on.
    results.hits = {{"chap2.html", "第二章", "在北京的日子", {{3, 6}}, false, 2},
                    {"index.html", "北京", "北京", {{0, 6}}, true, 1}};
    results.total = 2;
    RunningServer server(book, {}, results);

    // Every reader shows the engine's ranking; the server does not reorder it.
    const std::string search = BodyOf(Get(server, "/search?q=%E5%8C%97%E4%BA%AC"));
    // The engine's results have chap2.html first, so its path must stand earlier in the JSON.
    EXPECT_GT(search.find("\"path\":\"index.html\""), search.find("\"path\":\"chap2.html\""));
    const std::string suggest = BodyOf(Get(server, "/suggest?q=%E5%8C%97"));
    // The query is 北 in percent-encoded UTF-8. It stands in the title of index.html; chap2.html
    // has it only in its text and is not suggested.
    EXPECT_EQ(suggest, "{\"suggestions\":[{\"title\":\"北京\",\"path\":\"index.html\"}]}");
    EXPECT_NE(search.find("{\"text\":\"北京\",\"mark\":true}"), std::string::npos) << search;

    const std::string info = BodyOf(Get(server, "/info"));
    EXPECT_NE(info.find("\"Title\":\"Sample\""), std::string::npos);
    EXPECT_NE(info.find("\"BookId\":\"{book-id}\""), std::string::npos);
    const std::string toc = BodyOf(Get(server, "/toc"));
    EXPECT_NE(toc.find("\"path\":\"pics/a.png\""), std::string::npos) << toc;
    EXPECT_NE(toc.find("\"title\":\"第二章\""), std::string::npos) << toc;

    EXPECT_NE(BodyOf(Get(server, "/")).find("shell.js"), std::string::npos);
    EXPECT_EQ(BodyOf(Get(server, "/pages")),
              "{\"port\":" + std::to_string(server.Port(PageListener)) + ",\"closable\":true}");
    // The Splash record starts with BM, the signature of a BMP file, and has to be served as one.
    EXPECT_NE(Get(server, "/splash").find("image/bmp"), std::string::npos);
}

// Unpacks a whole gzip stream in one call. The result is empty when the stream is cut short or
// damaged, or when its text does not fit into the buffer of 1 MiB.
std::string Gunzipped(const std::string& packed)
{
    z_stream stream{};
    // 15 stands for the largest window, 32 KiB; the added 16 makes zlib expect a gzip header and
    // trailer instead of its own.
    inflateInit2(&stream, 15 + 16);
    std::string plain(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(plain.data());
    stream.avail_out = static_cast<uInt>(plain.size());
    // With Z_FINISH, Z_STREAM_END comes only if all the output fits and the checksum in the
    // trailer matches.
    const bool whole = inflate(&stream, Z_FINISH) == Z_STREAM_END;
    plain.resize(whole ? stream.total_out : 0);
    inflateEnd(&stream);
    return plain;
}

// Text goes gzipped to clients that take it, the same bytes every time;
// ranges and other files go as they are; book files may be kept for good.

TEST(ServerTest, TextIsGzippedForClientsThatTakeIt)
{
    testing::FakeBook book = SampleBook();
    std::string page = "<!DOCTYPE html><html><body>";
    // Paragraphs that differ only in their number pack well, which the size limit of a quarter
    // below relies on.
    for (int i = 0; i < 300; ++i)
        page += "<p>Paragraph " + std::to_string(i) + " of a long page.</p>";
    book.files["long.html"] = page + "</body></html>";
    RunningServer server(book);
    const std::string target = "/book/long.html";
    // Served with the guard in front, the same bytes whatever the coding.
    const std::string served = BodyOf(Get(server, target));
    EXPECT_NE(served.find("Paragraph 299"), std::string::npos);
    struct Case {
        const char* what;
        std::string headers;
        int status;
        bool gzip;
    };
    std::string gzipEtag;
    // A weight of 0 refuses gzip while 0.5 allows it, the coding's name counts in any letter case,
    // and * includes it. A range goes out unpacked, so its offsets count bytes of the page itself:
    // 0-14 are the first 15.
    for (const Case& c : std::vector<Case>{
             {"no Accept-Encoding", "", 200, false},
             {"gzip", "Accept-Encoding: gzip, deflate, br\r\n", 200, true},
             {"GZIP with a weight", "Accept-Encoding: br;q=1.0, GZIP;q=0.5\r\n", 200, true},
             {"gzip refused", "Accept-Encoding: gzip;q=0, identity\r\n", 200, false},
             {"any coding", "Accept-Encoding: *\r\n", 200, true},
             {"a range", "Accept-Encoding: gzip\r\nRange: bytes=0-14\r\n", 206, false},
         }) {
        const std::string answer = Get(server, target, c.headers);
        EXPECT_EQ(StatusOf(answer), c.status) << c.what;
        // Unpacked answers need Vary as well, since a cache must know that another client may get
        // a different form from the same address.
        EXPECT_EQ(HeaderOf(answer, "Vary"), "Accept-Encoding") << c.what;
        EXPECT_EQ(HeaderOf(answer, "Content-Encoding"), c.gzip ? "gzip" : "") << c.what;
        EXPECT_EQ(HeaderOf(answer, "Cache-Control"), "public, max-age=31536000, immutable") << c.what;
        const std::string body = BodyOf(answer);
        const std::string plain = c.gzip ? Gunzipped(body) : body;
        EXPECT_EQ(plain, c.status == 206 ? served.substr(0, 15) : served) << c.what;
        if (c.gzip) {
            EXPECT_LT(body.size(), plain.size() / 4) << c.what;
            // The first gzipped answer sets the tag and the later ones must repeat it, however the
            // client phrased its request.
            EXPECT_TRUE(gzipEtag.empty() || HeaderOf(answer, "ETag") == gzipEtag) << c.what;
            gzipEtag = HeaderOf(answer, "ETag");
        }
    }
    // The packed and the plain page are different bytes and need different tags. With a shared tag
    // a client could join a range of the plain page to a packed copy.
    EXPECT_NE(gzipEtag, HeaderOf(Get(server, target), "ETag"));
    EXPECT_EQ(StatusOf(Get(server, target, "Accept-Encoding: gzip\r\nIf-None-Match: " + gzipEtag + "\r\n")), 304);

    const std::string picture = Get(server, "/book/pics/a.png", "Accept-Encoding: gzip\r\n");
    // HeaderOf gives an empty string for a missing header: the picture has one form only, so
    // nothing about it varies.
    EXPECT_EQ(HeaderOf(picture, "Content-Encoding"), "");
    EXPECT_EQ(HeaderOf(picture, "Vary"), "");
}

// A digested book's files are validated by the digest's hash of their stored
// bytes, which the reader checked already, rather than by hashing the served
// bytes a second time; the validator still changes wherever the served
// bytes may: other stored bytes, or the guard a page is served with.
TEST(ServerTest, ValidatorsOfADigestedBookComeFromItsDigest)
{
    const Sha256Hash stored{1, 2, 3}, otherStored{1, 2, 4};
    const auto etagOf = [](const testing::FakeBook& book, const std::string& target) {
        // Each call makes a new BookServer, so equal tags cannot come from something an earlier
        // one remembered. The tag is then sent back and must earn a 304, which shows that the
        // server accepts what it gave out.
        BookServer server(book, {}, {});
        HttpRequest request{"GET", target, "HTTP/1.1", {}, PageListener};
        const HttpResponse answer = server.Respond(request);
        EXPECT_EQ(answer.status, 200) << target;
        std::string etag;
        for (const auto& [name, value] : answer.headers)
            etag = name == "ETag" ? value : etag;
        request.headers = {{"if-none-match", etag}};
        EXPECT_EQ(server.Respond(request).status, 304) << target;
        return etag;
    };
    testing::FakeBook digested = SampleBook();
    // Both files get the same stored hash on purpose, so that the last check can show that the
    // hash alone does not make the tag.
    digested.storedHashes = {{"index.html", stored}, {"pics\\a.png", stored}};
    const std::string page = etagOf(digested, "/book/index.html");
    const std::string picture = etagOf(digested, "/book/pics/a.png");

    struct Case {
        const char* what;
        std::function<void(testing::FakeBook&)> change;
        std::string target;
        bool sameEtag;
    };
    // The added space changes the served bytes but not the stored hash, and the tag stays, which
    // shows that it comes from the digest. With the hashes cleared it has to be made some other
    // way and comes out different.
    for (const Case& c : std::vector<Case>{
             {"the same book again", [](testing::FakeBook&) {}, "/book/index.html", true},
             {"other served bytes of the same stored ones",
              [](testing::FakeBook& book) { book.files["index.html"] += " "; }, "/book/index.html", true},
             {"other stored bytes", [&](testing::FakeBook& book) { book.storedHashes["index.html"] = otherStored; },
              "/book/index.html", false},
             {"the page with the copy guard", [](testing::FakeBook& book) { book.settings.allowCopy = false; },
              "/book/index.html", false},
             {"the book without its digest", [](testing::FakeBook& book) { book.storedHashes.clear(); },
              "/book/index.html", false},
         }) {
        // Every case changes a fresh copy, so the changes do not add up.
        testing::FakeBook book = digested;
        c.change(book);
        EXPECT_EQ(etagOf(book, c.target) == page, c.sameEtag) << c.what;
    }
    EXPECT_NE(page, picture) << "a page is served with its guard, a picture as stored";
}

// A damaged book names its own file in its errors; no answer may show a
// client where the book lies on the serving machine.
TEST(ServerTest, NoAnswerNamesTheBooksPath)
{
    testing::FakeBook book = SampleBook();
    book.unreadable = {"unreadable.html"};
    // Without this record /splash has nothing to serve and answers 404 below.
    book.records.erase("Splash");
    const std::string path = book.path;
    ServerLimits limits;
    RunningServer server(book, limits, {}, [path](const BookArchive&, std::string& error) {
        // The loader fails with a message that holds the book's path, which must get no further
        // than the server.
        error = "the index of " + path + " is cut short";
        return std::unique_ptr<BookSearch>();
    });
    struct Case {
        std::string target;
        int status;
    };
    // A search whose index cannot be loaded still answers 200, so successful answers are searched
    // for the path too, head and body alike.
    for (const Case& c : std::vector<Case>{{"/book/broken.html", 500},
                                           {"/book/unreadable.html", 500},
                                           {"/book/missing.html", 404},
                                           {"/search?q=word", 200},
                                           {"/splash", 404}}) {
        const std::string answer = Get(server, c.target);
        EXPECT_EQ(StatusOf(answer), c.status) << c.target;
        EXPECT_EQ(answer.find(path), std::string::npos) << c.target << ": " << answer;
    }
    // The name of the file inside the book may be shown and is wanted, since it tells the reader
    // which page is damaged.
    EXPECT_NE(BodyOf(Get(server, "/book/broken.html")).find("broken.html"), std::string::npos);
}

// The About view shows the program's icon image as an icon file: the
// directory and its one entry in front, sizes taken from the image's header.
TEST(ServerTest, IconIsServedAsAnIconFile)
{
    // The size follows from the format: a header of 40 bytes, 256 colours of 4 bytes, 32 x 32
    // pixels of one byte, and a mask of 32 rows of 4 bytes make 40 + 1024 + 1024 + 128 = 2216.
    std::string image(2216, '\x07');
    // Numbers are little-endian. The height is 0x40, twice 32, because an icon's header counts the
    // mask along with the picture. The length 16 must be given, since a string made from the bare
    // literal would stop at the first NUL.
    const std::string header("\x28\0\0\0\x20\0\0\0\x40\0\0\0\x01\0\x08\0", 16);  // 32 x 32, 8 bits a pixel
    image.replace(0, header.size(), header);
    // Offset 22 is the directory's 6 bytes and the entry's 16, and a8 08 reads as 0x08a8, or 2216.
    // The colour count is 0 because 256 does not fit into its byte.
    const std::string iconFile = std::string(
                                     "\0\0\x01\0\x01\0"  // reserved, an icon, one image
                                     "\x20\x20\0\0\x01\0\x08\0"  // 32 x 32, 256 colours, 1 plane, 8 bits
                                     "\xa8\x08\0\0\x16\0\0\0",  // 2216 bytes at offset 22
                                     22)
                                 + image;
    std::string tooWide = image;
    // Byte 5 is the second byte of the width, so 0x20 becomes 0x0120, or 288. The entry has a
    // single byte for the width and cannot express more than 256.
    tooWide[5] = 1;  // 288 pixels wide
    struct Case {
        const char* what;
        std::string image;
        int status;
        std::string body;
    };
    for (const Case& c : std::vector<Case>{{"an icon image", image, 200, iconFile},
                                           {"no icon image", "", 404, ""},
                                           {"a header of no icon", tooWide, 404, ""},
                                           {"a header cut short", image.substr(0, 20), 404, ""}}) {
        testing::FakeBook book = SampleBook();
        book.iconImage = c.image;
        RunningServer server(book);
        const std::string answer = Get(server, "/icon");
        EXPECT_EQ(StatusOf(answer), c.status) << c.what;
        if (c.status == 200) {
            EXPECT_EQ(HeaderOf(answer, "Content-Type"), "image/x-icon") << c.what;
            EXPECT_EQ(BodyOf(answer), c.body) << c.what;
        }
    }
}

// The shell's page closes the book; no other page, link or picture can.
TEST(ServerTest, OnlyTheShellClosesTheBook)
{
    const testing::FakeBook book = SampleBook();
    RunningServer server(book);
    // This stops after the cookie, whose value brings its own CRLF, so a case can go on with more
    // headers or with the blank line.
    const std::string close = "/close HTTP/1.1\r\nHost: HOST\r\nCOOKIE";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // PAGEHOST differs from HOST only in its port, which makes it another origin. The cookie
    // cannot tell the two apart, because browsers send it to every port of the host, so the Origin
    // header has to decide. In turn, the right origin without the session is refused as well.
    for (const Case& c : std::vector<Case>{
             {"a link", "GET " + close + "\r\n", 405},
             {"a POST without origin", "POST " + close + "Content-Length: 0\r\n\r\n", 403},
             {"a book page", "POST " + close + "Origin: http://PAGEHOST\r\n\r\n", 403},
             {"a page of another origin", "POST " + close + "Origin: http://127.0.0.1:1\r\n\r\n", 403},
             {"a page on the network", "POST " + close + "Origin: http://evil.example\r\n\r\n", 403},
             {"an opaque origin", "POST " + close + "Origin: null\r\n\r\n", 403},
             {"a POST elsewhere", "POST /info HTTP/1.1\r\nHost: HOST\r\nCOOKIEOrigin: http://HOST\r\n\r\n", 405},
             {"without the session", "POST /close HTTP/1.1\r\nHost: HOST\r\nOrigin: http://HOST\r\n\r\n", 403},
         }) {
        EXPECT_EQ(StatusOf(Exchange(server.Port(), Filled(server, c.request, ShellListener))), c.status) << c.what;
    }
    // None of the refused requests may have reached the callback, whatever status it was given.
    EXPECT_EQ(server.closes, 0);
    const std::string shell = "POST " + close + "Origin: http://HOST\r\nContent-Length: 0\r\n\r\n";
    EXPECT_EQ(StatusOf(Exchange(server.Port(), Filled(server, shell, ShellListener))), 204);
    // This is read as soon as the answer has arrived, so the callback must run before the answer
    // is sent.
    EXPECT_EQ(server.closes, 1);

    // Only the query tells the heartbeat of a hidden page from that of one in view; each must
    // raise its own counter.
    EXPECT_EQ(StatusOf(Get(server, "/heartbeat?hidden=1")), 204);
    EXPECT_EQ(StatusOf(Get(server, "/heartbeat")), 204);
    EXPECT_EQ(server.hiddenBeats, 1);
    EXPECT_EQ(server.visibleBeats, 1);
}

TEST(ServerTest, EveryPageGetsTheGuardFirstAndTheSwitchesStyle)
{
    testing::FakeBook book = SampleBook();
    book.settings.allowCopy = false;
    book.settings.allowPrint = false;
    RunningServer server(book);
    const std::string page = BodyOf(Get(server, "/book/index.html"));
    // Offset 0 means that nothing precedes the guard. This page has no doctype, which would
    // otherwise have to stay in front.
    EXPECT_EQ(page.find("<script src=\"/guard.js\"></script><link rel=\"stylesheet\" href=\"/guard.css\"/><html>"), 0u)
        << page;
    const std::string guard = BodyOf(Get(server, "/guard.js"));
    EXPECT_NE(guard.find("RTC"), std::string::npos);
    // The script is made for this server, since it carries the shell's port, which the system
    // chose at the start.
    EXPECT_NE(guard.find("(" + std::to_string(server.Port()) + ", false);"), std::string::npos) << guard;
    EXPECT_NE(BodyOf(Get(server, "/guard.css")).find("@media print"), std::string::npos);
}

TEST(ServerTest, PagesAreFramedOnlyByTheShellAndAskNothingOfTheDesktop)
{
    testing::FakeBook book = SampleBook();
    // An SVG opened as a document can run its own script, so its policy must add a sandbox.
    book.files["plan.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>";
    RunningServer server(book);
    const std::string page = Get(server, "/book/index.html");
    const std::string shellOrigin = "http://" + server.Host(ShellListener);
    // The shell lies on another port and is therefore another origin, which 'self' does not cover.
    // The CRLF shows that its origin ends the list, with no other behind it.
    EXPECT_NE(page.find("frame-ancestors 'self' " + shellOrigin + "\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("frame-src 'self';"), std::string::npos) << page;
    EXPECT_NE(page.find("Permissions-Policy: camera=(), microphone=()"), std::string::npos) << page;
    EXPECT_NE(Get(server, "/book/plan.svg").find("; sandbox\r\n"), std::string::npos);
    // The shell in its turn may frame the pages' origin and nothing else.
    EXPECT_NE(Get(server, "/").find("frame-src http://" + server.Host(PageListener) + "\r\n"), std::string::npos);
}

// The address handed to the browser opens the book once: its key becomes a
// cookie, and the address is worth nothing afterwards.
TEST(ServerTest, TheOpeningAddressIsSpentAtFirstUse)
{
    const testing::FakeBook book = SampleBook();
    RunningServer server(book);
    // %23 is an encoded #. The redirect must keep it encoded, or b would become the fragment of
    // the shell's own address. No cookie is sent, as the key stands in for it.
    const std::string request = "GET /open/" + OpenKey + "?page=a.html%23b HTTP/1.1\r\nHost: " + server.Host()
                                + "\r\n\r\n";
    const std::string first = Exchange(server.Port(), request);
    EXPECT_EQ(StatusOf(first), 303);
    EXPECT_NE(first.find("Location: /?page=a.html%23b\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Set-Cookie: pagewright-" + std::to_string(server.Port()) + "=" + Session
                         + "; Path=/; HttpOnly; SameSite=Strict\r\n"),
              std::string::npos)
        << first;
    EXPECT_EQ(StatusOf(Exchange(server.Port(), request)), 403);
    const std::string wrongKey = "GET /open/" + Session + " HTTP/1.1\r\nHost: " + server.Host() + "\r\n\r\n";
    EXPECT_EQ(StatusOf(Exchange(server.Port(), wrongKey)), 403);
    EXPECT_EQ(StatusOf(Exchange(server.Port(), "GET / HTTP/1.1\r\nHost: " + server.Host() + "\r\n\r\n")), 403);
    // The session outlives the spent address. Its value is the fixed Session, so Get can send the
    // cookie without reading it from the first answer.
    EXPECT_EQ(StatusOf(Get(server, "/")), 200);
}

TEST(ServerTest, StableShellPortsAreEvenAndDependOnTheBookOnly)
{
    // Browsers keep stored data by origin, and the port is part of it, so the same book and
    // attempt must give the same port again. Another attempt gives another port to try.
    EXPECT_EQ(StableShellPort("{book-id}", 0), StableShellPort("{book-id}", 0));
    EXPECT_NE(StableShellPort("{book-id}", 0), StableShellPort("{book-id}", 1));
    EXPECT_NE(StableShellPort("{book-id}", 0), StableShellPort("{other-id}", 0));
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::uint16_t port = StableShellPort("{book-id}", attempt);
        EXPECT_EQ(port % 2, 0);
        // The range from 20000 to 29999 lies above the privileged ports and below 32768, where
        // Linux by default starts to take ports for outgoing connections.
        EXPECT_GE(port, 20000);
        EXPECT_LT(port, 30000);
    }
}

// A client that sends its head a byte at a time, or never finishes it,
// loses its connection; the server keeps answering others meanwhile.
TEST(ServerTest, SlowClientsAreDisconnected)
{
    const testing::FakeBook book = SampleBook();
    ServerLimits limits;
    // Both limits are short to keep the test quick, but long enough for the heartbeat below to be
    // answered while the two clients are still waiting.
    limits.headTimeout = 1500ms;
    limits.idleTimeout = 1500ms;
    RunningServer server(book, limits);
    const int slow = Connect(server.Port());
    // This client stops in the middle of a header line, while the next one connects and sends
    // nothing at all.
    SendAll(slow, "GET / HTTP/1.1\r\nHo");
    const int idle = Connect(server.Port());
    EXPECT_EQ(StatusOf(Get(server, "/heartbeat")), 204);
    // The predicate is never satisfied, so Receive goes on until the connection ends or 20 s pass
    // without a byte. Any answer, even an error, would show up in the result.
    EXPECT_EQ(Receive(slow, [](const std::string&) { return false; }), "");
    EXPECT_EQ(Receive(idle, [](const std::string&) { return false; }), "");
    close(slow);
    close(idle);
}

// Thousands of connections never hold more than the limit, and a reader
// arriving last is still answered.
TEST(ServerTest, ConnectionFloodStaysWithinTheLimit)
{
    const testing::FakeBook book = SampleBook();
    ServerLimits limits;
    limits.maxConnections = 100;
    RunningServer server(book, limits);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Clients and server share one process and its limit on open files, so 250 are kept back for
    // the server's side, of which 100 may be connections. A limit of 1024 gives 774 clients.
    const int clients = static_cast<int>(std::min<rlim_t>(2000, files.rlim_cur - 250));
    std::vector<int> flood;
    for (int i = 0; i < clients; ++i) {
        flood.push_back(Connect(server.Port()));
        // The head is left unfinished, so the server cannot answer these connections and be rid of
        // them that way.
        SendAll(flood.back(), "GET / HT");
    }
    // No client of the flood completes its request, so at the limit this one gets through only if
    // an unfinished connection gives way.
    EXPECT_EQ(StatusOf(Get(server, "/book/index.html")), 200);
    EXPECT_LE(server.Connections(), 100u);
    // The clients stay open until the checks are done; closed earlier, they would make room by
    // themselves.
    for (const int fd : flood)
        close(fd);
}

}  // namespace
}  // namespace pw::serve
