// The book's routes on two origins: the reader shell and its JSON answers on
// the first listener, the book's files on the second, so no page shares the
// shell's window, storage or session.
#pragma once

#include "format/BookArchive.h"
#include "format/BookSearch.h"
#include "starter/serve/FileCache.h"
#include "starter/serve/HttpRequest.h"
#include "starter/serve/HttpResponse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace pw::serve {

// Opens the book's search: null with the error empty when the book has no
// index, with it set when the index is damaged.
using SearchLoader = std::function<std::unique_ptr<BookSearch>(const BookArchive&, std::string&)>;

// Which listener of the server a request came on.
enum Listener : std::size_t { ShellListener = 0, PageListener = 1 };

struct ServeSettings {
    // Local reading: the key of the address handed to the browser, spent at
    // its first use for the session cookie. Empty when the book is published.
    std::string openKey;
    // The session cookie's value, which every other request must carry.
    std::string session;
    // Host header values accepted (lower case, with the port); empty accepts
    // any, as a published book is reached by names the server cannot know.
    std::vector<std::string> hosts;
    // The local reader's: told of each heartbeat of the shell (`hidden`: its
    // page is out of view), and of "Close book". Empty when publishing,
    // where /close is not found.
    std::function<void(bool hidden)> heartbeat;
    std::function<void()> close;
    std::uint16_t shellPort = 0;
    std::uint16_t pagePort = 0;
    // On a shelf: the path this book's routes lie under ("/b/BOOKID", after
    // any prefix), all on one origin. Each book file is then sandboxed as an
    // opaque origin of its own, and the shell talks to it by messages alone.
    std::string pageBase;
    // The bytes of decoded files kept for repeated requests.
    std::size_t cacheBudget = 48 * 1024 * 1024;
};

// The checks every request meets first: its Host among `hosts` (any when
// empty), and a path. The refusal when it fails them; else nothing, with
// `path` and `query` (still encoded) taken from its target.
std::optional<HttpResponse> RefusedOrSplit(const HttpRequest& request, const std::vector<std::string>& hosts,
                                           std::string_view& path, std::string_view& query);

class BookServer {
public:
    // `book` must outlive the server. `loadSearch` is called once, on the
    // first search or suggestion.
    BookServer(const BookArchive& book, SearchLoader loadSearch, ServeSettings settings);

    // Answers one request; never throws for any request. Safe from several
    // threads at once; the settings' heartbeat and close are called on the
    // thread of the request.
    HttpResponse Respond(const HttpRequest& request);
    // The path to open first: "/open/KEY" while the key is unspent, else "/".
    std::string OpeningPath() const;
    // The book's search, opened at the first call; null when the book has
    // none or it is damaged.
    const BookSearch* LoadedSearch();

private:
    HttpResponse Open(std::string_view key, std::string_view query);
    bool HasSession(const HttpRequest& request) const;
    HttpResponse ShellRoute(std::string_view route, std::string_view query, const HttpRequest& request);
    HttpResponse PageRoute(std::string_view route, const HttpRequest& request);
    HttpResponse BookFile(std::string_view encodedPath, const HttpRequest& request);
    std::string GuardTags() const;
    Bytes GuardedPage(const Bytes& page, const std::string& tags, bool xml) const;
    HttpResponse Search(std::string_view query);
    HttpResponse Suggest(std::string_view typed);
    std::string PagePolicyFor(const HttpRequest& request, const std::string& contentType) const;
    std::string ShellPolicyFor(const HttpRequest& request) const;
    HttpResponse Splash(const HttpRequest& request, const std::string& policy);
    HttpResponse Icon(const HttpRequest& request, const std::string& policy);
    HttpResponse Close(const HttpRequest& request);
    HttpResponse Embedded(std::string_view name, const HttpRequest& request);
    std::string CookieName() const;
    std::string GuardCss() const;
    std::string GuardJs() const;

    const BookArchive& book_;
    SearchLoader loadSearch_;
    ServeSettings settings_;
    std::unordered_set<std::string> lowerNames_;  // entry names, ASCII lower case, '\' separators
    FileCache cache_;
    mutable std::mutex opening_;  // guards settings_.openKey, spent once
    std::unique_ptr<BookSearch> search_;
    std::string searchError_;
    std::once_flag searchLoaded_;
};

}  // namespace pw::serve
