// Routing a request: the Host and the base path first, then the route. A
// book file is found by its entry name only; a path that could mean
// anything else (dot segments, backslashes, empty segments) is refused.
#include "starter/serve/BookServer.h"

#include "format/ContentTypes.h"
#include "format/IconImage.h"
#include "starter/serve/BookJson.h"
#include "starter/serve/Gzip.h"
#include "starter/serve/PageGuard.h"
#include "starter/serve/ShellFiles.h"
#include "starter/serve/TextEscape.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace pw::serve {

namespace {

constexpr std::size_t MaxQueryBytes = 256;
constexpr std::size_t MaxSearchHits = 50;
constexpr std::size_t MaxSuggestions = 8;

// Book pages may run their own scripts and styles, but load nothing from
// outside their own origin; only the shell frames them.
constexpr const char* PagePolicy =
    "default-src 'self' data: blob:; script-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; "
    "style-src 'self' 'unsafe-inline' data:; img-src 'self' data: blob:; media-src 'self' data: blob:; "
    "font-src 'self' data:; connect-src 'self'; frame-src 'self'; object-src 'self'; "
    "form-action 'self'; base-uri 'self'; frame-ancestors 'self' ";
// On a shelf every book file is an opaque origin: it reaches neither the
// catalogue's nor another book's window or storage.
constexpr const char* ShelfPageSandbox =
    "; sandbox allow-scripts allow-forms allow-popups allow-popups-to-escape-sandbox";
constexpr const char* ShellPolicy =
    "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'self'; form-action 'none'; "
    "frame-ancestors 'none'; frame-src ";
// Nothing a page could ask of the desktop through the browser.
constexpr const char* PagePermissions =
    "camera=(), microphone=(), geolocation=(), display-capture=(), payment=(), usb=(), serial=(), hid=(), "
    "bluetooth=(), midi=(), publickey-credentials-get=(), screen-wake-lock=(), idle-detection=()";
constexpr std::string_view OpenPrefix = "/open/";

// A fault's full text names the book's file: it goes to the terminal of
// whoever serves the book, and clients get a short text without it.
void LogFault(const std::string& detail)
{
    std::fprintf(stderr, "%s\n", detail.c_str());
}

bool SameSecret(std::string_view a, std::string_view b)
{
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return difference == 0;
}

HttpResponse Text(std::string_view contentType, std::string_view body, const std::string& policy)
{
    HttpResponse response;
    response.AddHeader("Content-Type", std::string(contentType));
    response.AddHeader("Cache-Control", "no-store");
    response.AddHeader("Content-Security-Policy", policy);
    response.SetBody(body);
    return response;
}

HttpResponse Json(std::string_view body)
{
    return Text("application/json", body, "default-src 'none'; frame-ancestors 'none'");
}

// "http://HOST:PORT" for the host the request named; the browser reached
// this server by that name, so the other origin has it too.
std::string OriginOnPort(const HttpRequest& request, std::uint16_t port)
{
    const std::string* host = request.Header("host");
    std::string name = host ? *host : std::string("127.0.0.1");
    const std::size_t close = name.rfind(']');
    const std::size_t colon = name.rfind(':');
    if (colon != std::string::npos && (close == std::string::npos || colon > close))
        name.resize(colon);
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '[' || c == ']' || c == ':';
    });
    return "http://" + (plain ? name : std::string("127.0.0.1")) + ":" + std::to_string(port);
}

// The value of cookie `name` in the request; empty when it has none.
std::string CookieValue(const HttpRequest& request, std::string_view name)
{
    const std::string* header = request.Header("cookie");
    std::string_view rest = header ? std::string_view(*header) : std::string_view();
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        std::string_view pair = rest.substr(0, end);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return {};
}

// Types a browser shows as a document that may run scripts of its own,
// without the guard a page gets.
bool IsScriptableDocument(std::string_view contentType)
{
    return contentType.find("xml") != std::string_view::npos || contentType.find("svg") != std::string_view::npos;
}

// The entry name of a /book/ path; empty when the path is refused.
std::string EntryOfPath(std::string_view encodedPath)
{
    if (encodedPath.find('\\') != std::string_view::npos)
        return {};
    const std::optional<std::string> decoded = PercentDecoded(encodedPath, false);
    if (!decoded || decoded->empty() || decoded->find('\\') != std::string::npos)
        return {};
    std::string entry;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(decoded->find('/', start), decoded->size());
        const std::string_view segment = std::string_view(*decoded).substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return {};
        entry += segment;
        if (end == decoded->size())
            return entry;
        entry += '\\';
        start = end + 1;
    }
}

bool ParseNumber(std::string_view text, std::size_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// One range of "bytes=first-last", "bytes=first-" or "bytes=-suffix" within
// `size`. Returns 0 when there is no usable single range (serve it whole),
// 1 when the range is set, -1 when it lies outside the file.
int ParseRange(std::string_view header, std::size_t size, std::size_t& first, std::size_t& last)
{
    if (header.substr(0, 6) != "bytes=" || header.find(',') != std::string_view::npos)
        return 0;
    const std::string_view range = header.substr(6);
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos)
        return 0;
    const std::string_view from = range.substr(0, dash), to = range.substr(dash + 1);
    std::size_t a = 0, b = 0;
    if (from.empty()) {
        if (!ParseNumber(to, b))
            return 0;
        if (b == 0 || size == 0)
            return -1;
        first = size > b ? size - b : 0;
        last = size - 1;
        return 1;
    }
    if (!ParseNumber(from, a) || (!to.empty() && (!ParseNumber(to, b) || b < a)))
        return 0;
    if (a >= size)
        return -1;
    first = a;
    last = to.empty() ? size - 1 : std::min(b, size - 1);
    return 1;
}

bool EtagListHas(std::string_view list, std::string_view etag)
{
    return list.find(etag) != std::string_view::npos || list == "*";
}

std::string_view SplashType(const Bytes& bytes)
{
    if (bytes.size() >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F')
        return "image/gif";
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return "image/bmp";
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8)
        return "image/jpeg";
    return "application/octet-stream";
}

// Only /close takes a POST.
HttpResponse PostRefused()
{
    HttpResponse refused = MessagePage(405, "Only GET and HEAD are answered here.");
    refused.AddHeader("Allow", "GET, HEAD");
    return refused;
}

// The answer for a file with its validator and ranges honoured, gzipped
// for a client that takes it unless a range is asked for.
HttpResponse ServeFile(const ServedFile& file, const HttpRequest& request, const std::string& policy,
                       const char* cacheControl)
{
    const std::string* range = request.Header("range");
    const std::string* accepted = request.Header("accept-encoding");
    const bool gzip = file.gzipped && !range && accepted && AcceptsGzip(*accepted);
    // The gzip form is another representation, so it has a validator of its own.
    const std::string etag = gzip ? file.etag.substr(0, file.etag.size() - 1) + "-gz\"" : file.etag;
    HttpResponse response;
    response.AddHeader("ETag", etag);
    response.AddHeader("Cache-Control", cacheControl);
    response.AddHeader("Content-Security-Policy", policy);
    if (file.gzipped)
        response.AddHeader("Vary", "Accept-Encoding");
    if (const std::string* match = request.Header("if-none-match"); match && EtagListHas(*match, etag)) {
        response.status = 304;
        return response;
    }
    response.AddHeader("Content-Type", file.contentType);
    response.AddHeader("Accept-Ranges", "bytes");
    if (gzip) {
        response.AddHeader("Content-Encoding", "gzip");
        response.SetBody(file.gzipped);
        return response;
    }
    response.SetBody(file.bytes);
    const std::string* ifRange = request.Header("if-range");
    if (!range || (ifRange && *ifRange != file.etag))
        return response;
    const std::size_t size = file.bytes->size();
    std::size_t first = 0, last = 0;
    const int found = ParseRange(*range, size, first, last);
    if (found < 0) {
        HttpResponse refused = MessagePage(416, "The range lies outside the file.");
        refused.AddHeader("Content-Range", "bytes */" + std::to_string(size));
        return refused;
    }
    if (found > 0) {
        response.status = 206;
        response.offset = first;
        response.length = last - first + 1;
        response.AddHeader("Content-Range",
                           "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
    }
    return response;
}

}  // namespace

std::optional<HttpResponse> RefusedOrSplit(const HttpRequest& request, const std::vector<std::string>& hosts,
                                           std::string_view& path, std::string_view& query)
{
    if (!hosts.empty()) {
        const std::string* host = request.Header("host");
        if (std::find(hosts.begin(), hosts.end(), host ? Lower(*host) : std::string()) == hosts.end())
            return MessagePage(403, "This server answers only under its own address.");
    }
    const std::string_view target = request.target;
    const std::size_t question = target.find('?');
    path = target.substr(0, question);
    query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    if (path.empty() || path.front() != '/')
        return MessagePage(400, "The request names no path.");
    return std::nullopt;
}

BookServer::BookServer(const BookArchive& book, SearchLoader loadSearch, ServeSettings settings)
    : book_(book), loadSearch_(std::move(loadSearch)), settings_(std::move(settings)), cache_(settings_.cacheBudget)
{
    for (const std::string& name : book_.FileNames())
        lowerNames_.insert(Lower(name));
}

std::string BookServer::OpeningPath() const
{
    const std::lock_guard<std::mutex> hold(opening_);
    return settings_.openKey.empty() ? "/" : std::string(OpenPrefix) + settings_.openKey;
}

std::string BookServer::CookieName() const
{
    return "pagewright-" + std::to_string(settings_.shellPort);
}

HttpResponse BookServer::Respond(const HttpRequest& request)
{
    try {
        std::string_view path, query;
        if (std::optional<HttpResponse> refused = RefusedOrSplit(request, settings_.hosts, path, query))
            return *refused;
        if (!settings_.session.empty()) {
            if (request.listener == ShellListener && path.substr(0, OpenPrefix.size()) == OpenPrefix)
                return Open(path.substr(OpenPrefix.size()), query);
            if (!HasSession(request))
                return MessagePage(403,
                                   "This reader's address has been used already: start the book again to "
                                   "read it.");
        }
        if (request.listener == PageListener)
            return PageRoute(path.substr(1), request);
        return ShellRoute(path.substr(1), query, request);
    } catch (const std::exception& error) {
        LogFault(error.what());
        return MessagePage(500, "The book cannot be read.");
    }
}

// The address handed to the browser works once: its key is exchanged for
// a cookie no other program sees, and forgotten.
HttpResponse BookServer::Open(std::string_view key, std::string_view query)
{
    {
        const std::lock_guard<std::mutex> hold(opening_);
        if (settings_.openKey.empty() || !SameSecret(key, settings_.openKey))
            return MessagePage(403, "This reader's address has been used already: start the book again to read it.");
        settings_.openKey.clear();
    }
    HttpResponse opened = MessagePage(303, "See Other");
    opened.AddHeader("Location", query.empty() ? std::string("/") : "/?" + std::string(query));
    opened.AddHeader("Set-Cookie", CookieName() + "=" + settings_.session + "; Path=/; HttpOnly; SameSite=Strict");
    opened.AddHeader("Cache-Control", "no-store");
    return opened;
}

bool BookServer::HasSession(const HttpRequest& request) const
{
    return SameSecret(CookieValue(request, CookieName()), settings_.session);
}

HttpResponse BookServer::ShellRoute(std::string_view route, std::string_view query, const HttpRequest& request)
{
    if (route == "close")
        return Close(request);
    if (request.method == "POST")
        return PostRefused();
    if (route.empty() || route == "shell.css" || route == "shell.js")
        return Embedded(route.empty() ? "index.html" : route, request);
    if (route == "info")
        return Json(InfoJson(book_));
    if (route == "toc")
        return Json(TocJson(book_.Toc()));
    if (route == "pages")
        return Json(PagesJson(settings_.pagePort, settings_.pageBase, bool(settings_.close)));
    if (route == "search")
        return Search(QueryValue(query, "q"));
    if (route == "suggest")
        return Suggest(QueryValue(query, "q"));
    if (route == "splash")
        return Splash(request, ShellPolicyFor(request));
    if (route == "icon")
        return Icon(request, ShellPolicyFor(request));
    if (route == "heartbeat") {
        if (settings_.heartbeat)
            settings_.heartbeat(QueryValue(query, "hidden") == "1");
        HttpResponse alive;
        alive.status = 204;
        return alive;
    }
    return MessagePage(404, "Not found.");
}

HttpResponse BookServer::PageRoute(std::string_view route, const HttpRequest& request)
{
    if (request.method == "POST")
        return PostRefused();
    const std::string policy = PagePolicyFor(request, "text/css");
    if (route.substr(0, 5) == "book/")
        return BookFile(route.substr(5), request);
    if (route == "guard.css")
        return Text("text/css", GuardCss(), policy);
    if (route == "guard.js")
        return Text("text/javascript", GuardJs(), policy);
    return MessagePage(404, "Not found.");
}

// Documents that would run scripts without the guard run none; on a shelf
// every other file is an opaque origin.
std::string BookServer::PagePolicyFor(const HttpRequest& request, const std::string& contentType) const
{
    if (!settings_.pageBase.empty())
        return std::string(PagePolicy) + (IsScriptableDocument(contentType) ? "; sandbox" : ShelfPageSandbox);
    const std::string policy = PagePolicy + OriginOnPort(request, settings_.shellPort);
    return IsScriptableDocument(contentType) ? policy + "; sandbox" : policy;
}

std::string BookServer::ShellPolicyFor(const HttpRequest& request) const
{
    return ShellPolicy + (settings_.pageBase.empty() ? OriginOnPort(request, settings_.pagePort) : "'self'");
}

HttpResponse BookServer::BookFile(std::string_view encodedPath, const HttpRequest& request)
{
    const std::string entry = EntryOfPath(encodedPath);
    if (entry.empty())
        return MessagePage(400, "This is not the path of a file in the book.");
    const std::string key = Lower(entry);
    std::shared_ptr<const ServedFile> file = cache_.Find(key);
    if (!file) {
        Bytes bytes;
        std::string error;
        // The book matches letter case its own way; the names only tell a
        // missing file from a damaged one.
        if (!book_.ReadFile(entry, bytes, error)) {
            if (!lowerNames_.count(key))
                return MessagePage(404, "Not in this book: " + entry);
            LogFault(error);
            return MessagePage(500, "This file of the book is damaged: " + entry);
        }
        auto served = std::make_shared<ServedFile>();
        served->contentType = contenttype::Of(entry);
        const std::string tags = contenttype::IsHtml(served->contentType) ? GuardTags() : std::string();
        if (!tags.empty())
            bytes = GuardedPage(bytes, tags, served->contentType != "text/html");
        if ((contenttype::IsHtml(served->contentType) || served->contentType == "text/plain")
            && !DeclaresCharset(bytes))
            served->contentType += "; charset=utf-8";
        // A digest names the stored bytes already, and the served ones follow
        // from them and the tags: they are not hashed a second time.
        const std::optional<Sha256Hash> stored = book_.StoredHash(entry);
        served->etag = stored ? EtagOf(*stored, tags) : EtagOf(bytes);
        // Only what the cache can keep is compressed, so nothing is compressed twice.
        if (IsCompressibleType(served->contentType) && bytes.size() <= settings_.cacheBudget / 4)
            if (Bytes packed = Gzipped(bytes); !packed.empty())
                served->gzipped = std::make_shared<const Bytes>(std::move(packed));
        served->bytes = std::make_shared<const Bytes>(std::move(bytes));
        file = served;
        cache_.Put(key, file);
    }
    // A served book never changes: its files may be kept for good.
    HttpResponse response = ServeFile(*file, request, PagePolicyFor(request, file->contentType),
                                      "public, max-age=31536000, immutable");
    response.AddHeader("X-Content-Type-Options", "nosniff");
    response.AddHeader("Referrer-Policy", "no-referrer");
    response.AddHeader("Permissions-Policy", PagePermissions);
    response.AddHeader("X-DNS-Prefetch-Control", "off");
    return response;
}

// The page with the guard's script (and, where a switch is off, its style
// sheet) first, and without hints that would connect elsewhere.
std::string BookServer::GuardTags() const
{
    const BookSettings& s = book_.Settings();
    std::string tags = "<script src=\"" + settings_.pageBase + "/guard.js\"></script>";
    if (!s.Allows(settings::MenuOption::Copy) || !s.Allows(settings::MenuOption::Print))
        tags += "<link rel=\"stylesheet\" href=\"" + settings_.pageBase + "/guard.css\"/>";
    return tags;
}

Bytes BookServer::GuardedPage(const Bytes& page, const std::string& tags, bool xml) const
{
    return WithTagsFirst(WithoutConnectionHints(page), tags, xml);
}

HttpResponse BookServer::Search(std::string_view query)
{
    if (query.empty() || query.size() > MaxQueryBytes)
        return Json(ErrorJson(query.empty() ? "Type a word to search for." : "The search text is too long."));
    const BookSearch* search = LoadedSearch();
    if (!search)
        return Json(ErrorJson(searchError_));
    return Json(SearchJson(search->Find(query, MaxSearchHits)));
}

HttpResponse BookServer::Suggest(std::string_view typed)
{
    const BookSearch* search = typed.empty() || typed.size() > MaxQueryBytes ? nullptr : LoadedSearch();
    return Json(SuggestJson(search ? search->Suggest(typed, MaxSuggestions) : std::vector<SearchSuggestion>()));
}

const BookSearch* BookServer::LoadedSearch()
{
    std::call_once(searchLoaded_, [this] {
        search_ = loadSearch_(book_, searchError_);
        if (!search_ && searchError_.empty()) {
            searchError_ = "This book has no search index.";
        } else if (!search_) {
            LogFault(searchError_);
            searchError_ = "The search index of this book is damaged.";
        }
    });
    return search_.get();
}

HttpResponse BookServer::Splash(const HttpRequest& request, const std::string& policy)
{
    Bytes bytes;
    std::string error;
    if (!book_.ReadSplash(bytes, error))
        return MessagePage(404, "This book has no splash picture.");
    ServedFile file;
    file.contentType = SplashType(bytes);
    file.etag = EtagOf(bytes);
    file.bytes = std::make_shared<const Bytes>(std::move(bytes));
    return ServeFile(file, request, policy, "no-cache");
}

// The icon of the program in front of the book, for the About view.
HttpResponse BookServer::Icon(const HttpRequest& request, const std::string& policy)
{
    Bytes image;
    std::string error;
    Bytes bytes = book_.ReadIconImage(image, error) ? icon::IconFileOf(image) : Bytes();
    if (bytes.empty())
        return MessagePage(404, "This book has no icon.");
    ServedFile file;
    file.contentType = "image/x-icon";
    file.etag = EtagOf(bytes);
    file.bytes = std::make_shared<const Bytes>(std::move(bytes));
    return ServeFile(file, request, policy, "no-cache");
}

// Ends the local reader. Only the shell may: a POST (which a link or a
// picture cannot send) from the shell's own origin, which the browser
// names and a page of another origin cannot forge.
HttpResponse BookServer::Close(const HttpRequest& request)
{
    if (!settings_.close)
        return MessagePage(404, "Not found.");
    if (request.method != "POST") {
        HttpResponse refused = MessagePage(405, "The book is closed with POST.");
        refused.AddHeader("Allow", "POST");
        return refused;
    }
    const std::string* origin = request.Header("origin");
    const std::string* host = request.Header("host");
    if (!origin || !host || Lower(*origin) != "http://" + Lower(*host))
        return MessagePage(403, "Only the reader's own page may close the book.");
    settings_.close();
    HttpResponse closed;
    closed.status = 204;
    return closed;
}

HttpResponse BookServer::Embedded(std::string_view name, const HttpRequest& request)
{
    const std::string_view text = ShellFile(name);
    const std::string_view type = name.ends_with(".css")  ? "text/css; charset=utf-8"
                                  : name.ends_with(".js") ? "text/javascript; charset=utf-8"
                                                          : "text/html; charset=utf-8";
    return Text(type, text, ShellPolicyFor(request));
}

std::string BookServer::GuardCss() const
{
    const BookSettings& s = book_.Settings();
    std::string css;
    if (!s.Allows(settings::MenuOption::Copy))
        css += "html,body,body *{-webkit-user-select:none!important;user-select:none!important}\n";
    if (!s.Allows(settings::MenuOption::Print))
        css +=
            "@media print{body *{display:none!important}"
            "body::before{content:\"This book does not allow printing.\";display:block;font:14pt "
            "sans-serif;margin:2em}}\n";
    return css;
}

// The guard's script, a function of the shell's port (0: the page's own
// address, on a shelf) and the Copy switch.
std::string BookServer::GuardJs() const
{
    return std::string(ShellFile("guard.js")) + "(" + std::to_string(settings_.shellPort) + ", "
           + (book_.Settings().Allows(settings::MenuOption::Copy) ? "true" : "false") + ");\n";
}

}  // namespace pw::serve
