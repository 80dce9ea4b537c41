// The book's routes: the reader shell, the book's files and its JSON
// answers, all under one base path.
#pragma once

#include "format/BookArchive.h"
#include "format/BookSearch.h"
#include "starter/serve/FileCache.h"
#include "starter/serve/HttpRequest.h"
#include "starter/serve/HttpResponse.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace pw::serve {

// Opens the book's search: null with the error empty when the book has no
// index, with it set when the index is damaged.
using SearchLoader = std::function<std::unique_ptr<BookSearch>(const BookArchive&, std::string&)>;

struct ServeSettings {
    // A segment every path begins with; empty when the book is published.
    std::string token;
    // Host header values accepted (lower case, with the port); empty accepts
    // any, as a published book is reached by names the server cannot know.
    std::vector<std::string> hosts;
    // The local reader's: told of each heartbeat of the shell (`hidden`: its
    // page is out of view), and of "Close book". Empty when publishing,
    // where /close is not found.
    std::function<void(bool hidden)> heartbeat;
    std::function<void()> close;
};

class BookServer {
public:
    // `book` must outlive the server. `loadSearch` is called once, on the
    // first search or suggestion.
    BookServer(const BookArchive& book, SearchLoader loadSearch, ServeSettings settings);

    // Answers one request; never throws for any request.
    HttpResponse Respond(const HttpRequest& request);
    // "/TOKEN/", or "/" without a token.
    std::string BasePath() const;

private:
    HttpResponse Route(std::string_view route, std::string_view query, const HttpRequest& request);
    HttpResponse BookFile(std::string_view encodedPath, const HttpRequest& request);
    HttpResponse Search(std::string_view query);
    HttpResponse Suggest(std::string_view typed);
    const BookSearch* LoadedSearch();
    HttpResponse Splash(const HttpRequest& request);
    HttpResponse Close(const HttpRequest& request);
    HttpResponse Embedded(std::string_view name);
    std::string GuardCss() const;
    std::string GuardJs() const;

    const BookArchive& book_;
    SearchLoader loadSearch_;
    ServeSettings settings_;
    std::unordered_set<std::string> lowerNames_;  // entry names, ASCII lower case, '\' separators
    FileCache cache_;
    std::unique_ptr<BookSearch> search_;
    std::string searchError_;
    bool searchLoaded_ = false;
};

}  // namespace pw::serve
