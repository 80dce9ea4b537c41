// Routing a shelf's request: the Host, the prefix, then the shelf's own
// routes or a book's. A book's request is handed to that book's server with
// its path made the book's own, so the shelf reuses every guard, header and
// refusal of a book served alone.
#include "shelf/ShelfServer.h"

#include "shelf/ShelfFiles.h"
#include "starter/serve/BookJson.h"
#include "starter/serve/TextEscape.h"

#include <algorithm>
#include <cstdio>

namespace pw::shelf {

namespace {

// Counted in bytes, so a query in a script with multibyte UTF-8 letters reaches the limit with
// fewer characters.
constexpr std::size_t MaxQueryBytes = 256;
// Used for each book's search and again for the merged list: a hit among the best 50 overall is
// also among the best 50 of its own book, so asking for more per book would gain nothing.
constexpr std::size_t MaxSearchHits = 50;
// Must match the "/b/" that ShelfBooks::BookPath writes, or the links of the catalogue would lead
// nowhere.
constexpr std::string_view BooksRoute = "/b/";
// The catalogue frames nothing, and is framed by nothing.
constexpr const char* CataloguePolicy =
    "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'self'; form-action 'self'; "
    "frame-ancestors 'none'";

serve::HttpResponse Answer(std::string_view contentType, std::string_view body, const char* policy)
{
    serve::HttpResponse response;
    response.AddHeader("Content-Type", std::string(contentType));
    // The shelf can change between two requests, so its answers are not to be kept by the browser.
    response.AddHeader("Cache-Control", "no-store");
    response.AddHeader("Content-Security-Policy", policy);
    response.AddHeader("X-Content-Type-Options", "nosniff");
    response.SetBody(body);
    return response;
}

serve::HttpResponse Json(std::string_view body)
{
    return Answer("application/json", body, "default-src 'none'; frame-ancestors 'none'");
}

void Field(std::string& out, std::string_view name, std::string_view value)
{
    // Writes no comma; the caller puts the separators between members.
    serve::AppendJsonString(out, name);
    out += ':';
    serve::AppendJsonString(out, value);
}

std::string ShownSize(std::int64_t bytes)
{
    char text[32];
    // Kilobytes are rounded up, so a file of 1 byte shows "1 kB" and one of 1025 bytes "2 kB".
    // From 1048576 bytes on the size has one decimal: 1572864 gives "1.5 MB".
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%lld kB", static_cast<long long>((bytes + 1023) / 1024));
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// The HTML of one book of the catalogue.
std::string CatalogueItem(const ShelfBook& book, const std::string& bookPath)
{
    // The file name is included because a book that could not be opened has no title or author to
    // be found by.
    const std::string filter = serve::HtmlEscaped(serve::Lower(book.title + " " + book.author + " " + book.name));
    // A damaged book is shown by its file name and gets no link or icon address, since Find does
    // not know it and its routes would answer 404.
    if (!book.damaged.empty())
        return "<li class=\"book damaged\" data-filter=\"" + filter
               + "\"><span class=\"icon\" aria-hidden=\"true\"></span>" + "<span class=\"text\"><span class=\"title\">"
               + serve::HtmlEscaped(book.name) + "</span><span class=\"meta\">Not served: "
               + serve::HtmlEscaped(book.damaged) + "</span></span></li>\n";
    // Author and signer are escaped as they are added, so the finished text goes into the markup
    // below without a second escaping.
    std::string meta = book.author.empty() ? std::string() : "by " + serve::HtmlEscaped(book.author) + " · ";
    meta += book.signer.empty() ? "not signed" : "signed by " + serve::HtmlEscaped(book.signer);
    meta += " · " + ShownSize(book.identity.size) + " · " + std::to_string(book.entryCount) + " entries";
    return "<li class=\"book\" data-filter=\"" + filter + "\"><a href=\"" + bookPath + "/\"><img class=\"icon\" src=\""
           + bookPath + "/icon\" alt=\"\" width=\"32\" height=\"32\" loading=\"lazy\"><span class=\"text\">"
           + "<span class=\"title\">" + serve::HtmlEscaped(book.title) + "</span><span class=\"meta\">" + meta
           + "</span></span></a></li>\n";
}

}  // namespace

bool NormalPrefix(const std::string& text, std::string& prefix, std::string& error)
{
    // Empty segments are dropped, so "docs//a/" becomes "/docs/a", and "" and "/" both become "".
    // The result has no trailing slash, which Respond relies on when it adds one. After a failure
    // the prefix may hold the segments joined so far, so callers must look at the return value
    // first.
    prefix.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further slash find answers npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find('/', start), text.size());
        const std::string segment = text.substr(start, end - start);
        // The character is taken as unsigned because isalnum is undefined for negative values. An
        // empty segment passes this test and is skipped below.
        const bool plain = std::all_of(segment.begin(), segment.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
        });
        // The dot segments consist of permitted characters but are refused, because clients
        // resolve them away before sending a request, and the prefix would never match.
        if (!plain || segment == "." || segment == "..") {
            error = "--prefix \"" + text + "\" is not a path of letters, digits and - _ . ~ between slashes";
            return false;
        }
        if (!segment.empty())
            prefix += "/" + segment;
        start = end + 1;
    }
    return true;
}

// The books are held by reference and must outlive this server.
ShelfServer::ShelfServer(ShelfBooks& books, std::string prefix, std::vector<std::string> hosts)
    : books_(books), prefix_(std::move(prefix)), hosts_(std::move(hosts))
{}

serve::HttpResponse ShelfServer::Respond(const serve::HttpRequest& request)
{
    try {
        if (!hosts_.empty()) {
            const std::string* host = request.Header("host");
            // Host names ignore case, so the header is lowered and the entries of the list must be
            // lower case already. A request without the header is looked up as an empty string,
            // which matches no entry, and gets 403.
            if (std::find(hosts_.begin(), hosts_.end(), host ? serve::Lower(*host) : std::string()) == hosts_.end())
                return serve::MessagePage(403, "This server answers only under its own address.");
        }
        const std::string_view target = request.target;
        const std::size_t question = target.find('?');
        const std::string_view path = target.substr(0, question);
        const std::string_view query = question == std::string_view::npos ? std::string_view()
                                                                          : target.substr(question + 1);
        if (path.empty() || path.front() != '/')
            return serve::MessagePage(400, "The request names no path.");
        // The redirect adds the slash so that relative addresses in the catalogue resolve below
        // the prefix and not beside it.
        if (path == prefix_ && !prefix_.empty()) {
            serve::HttpResponse moved = serve::MessagePage(301, "Moved Permanently");
            moved.AddHeader("Location", prefix_ + "/");
            return moved;
        }
        // Compared with the slash added, so that under "/docs" a path like "/docsx/" is not taken
        // for the shelf's.
        if (!path.starts_with(prefix_ + "/"))
            return serve::MessagePage(404, "Not found.");
        // The leading slash stays on the route: under "/docs", "/docs/search" becomes "/search".
        return Route(path.substr(prefix_.size()), query, request);
    } catch (const std::exception& error) {
        // The reason goes to the log only; the client gets a general message, since the reason may
        // name paths of the machine.
        std::fprintf(stderr, "%s\n", error.what());
        return serve::MessagePage(500, "The shelf cannot answer this.");
    }
}

serve::HttpResponse ShelfServer::Route(std::string_view route, std::string_view query,
                                       const serve::HttpRequest& request)
{
    // Tested before the method, so that a POST to a book reaches that book's server, which decides
    // on it itself.
    if (route.starts_with(BooksRoute))
        return BookRoute(route.substr(BooksRoute.size()), query, request);
    if (request.method == "POST") {
        serve::HttpResponse refused = serve::MessagePage(405, "Only GET and HEAD are answered here.");
        refused.AddHeader("Allow", "GET, HEAD");
        return refused;
    }
    if (route == "/")
        return Catalogue();
    if (route == "/catalog.json") {
        books_.Refresh(true);
        return Json(CatalogueJson());
    }
    if (route == "/search")
        return Search(serve::QueryValue(query, "q"));
    if (route == "/shelf.css" || route == "/shelf.js")
        return Answer(route.ends_with(".css") ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8",
                      ShelfFile(route.substr(1)), CataloguePolicy);
    return serve::MessagePage(404, "Not found.");
}

// "ID/REST": REST goes to book ID's server as "/REST"; "ID" alone is sent
// to "ID/", so the shell's relative addresses stay within the book.
serve::HttpResponse ShelfServer::BookRoute(std::string_view route, std::string_view query,
                                           const serve::HttpRequest& request)
{
    const std::size_t slash = route.find('/');
    // The route is split before it is decoded, so a slash within a BookId survives: "a/b" arrives
    // as "a%2Fb", the form BookPath writes.
    const std::optional<std::string> bookId = serve::PercentDecoded(route.substr(0, slash), false);
    // This runs for every file of a page, so only the folders' times and the books named as roots
    // are looked at; Open checks the requested book's own file.
    books_.Refresh(false);
    if (!bookId || !books_.Find(*bookId))
        return serve::MessagePage(404, "This shelf holds no such book.");
    if (slash == std::string_view::npos) {
        serve::HttpResponse moved = serve::MessagePage(301, "Moved Permanently");
        moved.AddHeader("Location", books_.BookPath(*bookId) + "/" + (query.empty() ? "" : "?" + std::string(query)));
        return moved;
    }
    serve::BookServer* server = books_.Open(*bookId);
    // Open may have rescanned the shelf, so the book is looked up again: gone from the list means
    // 404, still listed but not opening means 503.
    if (!server && !books_.Find(*bookId))  // changed into no book since it was listed
        return serve::MessagePage(404, "This shelf holds no such book.");
    if (!server)
        return serve::MessagePage(503, "This book cannot be opened now.");
    // A copy keeps the method and headers for the book's server; only the target and the listener
    // are changed. For "/docs/b/ID/book/a.html?x=1" the new target is "/book/a.html?x=1".
    serve::HttpRequest own = request;
    const std::string_view rest = route.substr(slash);
    own.target = std::string(rest) + (query.empty() ? "" : "?" + std::string(query));
    // One address serves both the shell and the book's pages here, so the path has to tell which
    // listener the request stands for.
    own.listener = rest.starts_with("/book/") || rest.starts_with("/guard.") ? serve::PageListener
                                                                             : serve::ShellListener;
    return server->Respond(own);
}

serve::HttpResponse ShelfServer::Catalogue()
{
    // Must come before the reference is taken: a rescan replaces the list that Books() refers to.
    books_.Refresh(true);
    const std::vector<ShelfBook>& books = books_.Books();
    const std::size_t served = static_cast<std::size_t>(
        std::count_if(books.begin(), books.end(), [](const ShelfBook& book) { return book.damaged.empty(); }));
    std::string html = std::string(ShelfFile("catalogue-head.html"));
    // With one served and two damaged books this reads "1 book, 2 not served"; the second part is
    // left out when nothing is damaged.
    html += "<p id=\"count\">" + std::to_string(served) + (served == 1 ? " book" : " books")
            + (served == books.size() ? "" : ", " + std::to_string(books.size() - served) + " not served") + "</p>\n";
    html += "<ul id=\"books\" aria-label=\"Books\">\n";
    for (const ShelfBook& book : books)
        html += CatalogueItem(book, books_.BookPath(book.bookId));
    html += "</ul>\n";
    html += ShelfFile("catalogue-tail.html");
    const std::string prefix = serve::HtmlEscaped(prefix_);
    // The search restarts at the beginning after each replacement. It ends because a prefix made
    // by NormalPrefix has no braces and so cannot bring the mark back; 8 is the mark's length.
    for (std::size_t at; (at = html.find("{PREFIX}")) != std::string::npos;)
        html.replace(at, 8, prefix);
    return Answer("text/html; charset=utf-8", html, CataloguePolicy);
}

std::string ShelfServer::CatalogueJson()
{
    std::string out = "{\"books\":[";
    bool first = true;
    for (const ShelfBook& book : books_.Books()) {
        out += first ? "{" : ",{";
        first = false;
        Field(out, "bookId", book.bookId);
        out += ',';
        Field(out, "title", book.title);
        out += ',';
        Field(out, "author", book.author);
        out += ',';
        Field(out, "signer", book.signer);
        out += ",\"size\":" + std::to_string(book.identity.size);
        out += ",\"entryCount\":" + std::to_string(book.entryCount) + ",";
        Field(out, "file", book.name);
        // The presence of "damaged" or of "url" and "iconUrl" tells a client which kind of entry
        // it has; the two never occur together.
        if (book.damaged.empty()) {
            out += ',';
            Field(out, "url", books_.BookPath(book.bookId) + "/");
            out += ',';
            Field(out, "iconUrl", books_.BookPath(book.bookId) + "/icon");
        } else {
            out += ',';
            Field(out, "damaged", book.damaged);
        }
        out += '}';
    }
    return out + "]}";
}

// Every book's best hits, merged by the engine's score, which means the
// same in every book.
serve::HttpResponse ShelfServer::Search(std::string_view query)
{
    // The limits are checked before the refresh, so a refused query costs no look at the files.
    if (query.empty() || query.size() > MaxQueryBytes)
        return Json(serve::ErrorJson(query.empty() ? "Type a word to search for." : "The search text is too long."));
    books_.Refresh(true);
    // Gathered before any book is opened, since Open may rescan and replace the list, which would
    // break a loop running over it.
    std::vector<serve::HitBook> served;
    for (const ShelfBook& book : books_.Books())
        if (book.damaged.empty())
            served.push_back({book.bookId, book.title});
    std::vector<std::pair<SearchHit, std::size_t>> found;  // a hit and its book's place in `served`
    SearchResults merged;
    for (std::size_t i = 0; i < served.size(); ++i) {
        // The pointer is good only until the next Open, which may close the least recently used
        // book; everything needed from it is taken within this round.
        serve::BookServer* server = books_.Open(served[i].bookId);
        const BookSearch* search = server ? server->LoadedSearch() : nullptr;
        // A book that cannot be opened or has no search loaded is passed over and adds nothing to
        // the total; the other books still answer.
        if (!search)
            continue;
        SearchResults results = search->Find(query, MaxSearchHits);
        // Summed before the list is cut, so the total can exceed the number of hits sent. One
        // capped book is enough to mark the sum as capped.
        merged.total += results.total;
        merged.totalCapped = merged.totalCapped || results.totalCapped;
        for (SearchHit& hit : results.hits)
            found.emplace_back(std::move(hit), i);
    }
    // Being stable, the sort leaves hits of equal score in shelf order, and within one book in the
    // order its search gave.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first.score > b.first.score; });
    // Three books with 50 hits each give 150 candidates, of which the best 50 stay.
    found.resize(std::min(found.size(), MaxSearchHits));
    std::vector<serve::HitBook> books;
    // The two lists run in parallel: the entry at a place in `books` belongs to the hit at the
    // same place, so a book with several hits is repeated.
    for (auto& [hit, book] : found) {
        merged.hits.push_back(std::move(hit));
        books.push_back(served[book]);
    }
    return Json(serve::SearchJson(merged, books));
}

}  // namespace pw::shelf
