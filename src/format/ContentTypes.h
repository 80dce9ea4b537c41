// Content types of a book's files by file name extension: the one table
// every reader serves by, the types browsers expect of a web server.
#pragma once

#include <string>
#include <string_view>

namespace pw::contenttype {

// The extension of `entryName`'s last path segment, in lower case; empty
// when it has none.
std::string Extension(std::string_view entryName);

// The type for `entryName` (any letter case of its extension); empty for an
// extension the table does not know.
std::string_view Known(std::string_view entryName);

// The type for `entryName`; "application/octet-stream" when unknown.
std::string_view Of(std::string_view entryName);

// True for the types whose text a page's charset applies to.
bool IsHtml(std::string_view contentType);

}  // namespace pw::contenttype
