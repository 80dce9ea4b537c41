// The shelf's routes: the catalogue, its JSON feed, search across every
// book, and each book's own routes under /b/BOOKID/, all under a prefix.
#pragma once

#include "shelf/ShelfBooks.h"
#include "starter/serve/HttpRequest.h"
#include "starter/serve/HttpResponse.h"

#include <string>
#include <vector>

namespace pw::shelf {

class ShelfServer {
public:
    // `hosts`: the Host values accepted (lower case, with the port); empty
    // accepts any.
    ShelfServer(ShelfBooks& books, std::string prefix, std::vector<std::string> hosts);

    // Answers one request; never throws for any request.
    serve::HttpResponse Respond(const serve::HttpRequest& request);

private:
    serve::HttpResponse Route(std::string_view route, std::string_view query, const serve::HttpRequest& request);
    serve::HttpResponse BookRoute(std::string_view route, std::string_view query, const serve::HttpRequest& request);
    serve::HttpResponse Catalogue();
    std::string CatalogueJson();
    serve::HttpResponse Search(std::string_view query);

    ShelfBooks& books_;
    std::string prefix_;
    std::vector<std::string> hosts_;
};

// "/docs" from "/docs", "docs/" or "/docs/"; "" from "" or "/". False with
// `error` when the prefix holds what a path segment may not.
bool NormalPrefix(const std::string& text, std::string& prefix, std::string& error);

}  // namespace pw::shelf
