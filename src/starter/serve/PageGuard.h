// Changes to a book page before it is served: the guard of the reader
// switches, and a charset for pages that declare none.
#pragma once

#include "starter/serve/HttpResponse.h"

#include <string_view>

namespace pw::serve {

// `page` with `tags` inserted at the start of its head (after <head>, else
// after <html> or the doctype, else in front). UTF-16 pages are returned
// unchanged: ASCII tags would corrupt them.
Bytes WithTagsInHead(const Bytes& page, std::string_view tags);
// True when the page starts with a byte-order mark or names a charset near
// its start, where browsers look for one.
bool DeclaresCharset(const Bytes& page);

}  // namespace pw::serve
