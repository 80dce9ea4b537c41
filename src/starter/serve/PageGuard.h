// Changes to a book page before it is served: the reader's guard first of
// all, no hints that connect elsewhere, and a charset for pages that
// declare none.
#pragma once

#include "starter/serve/HttpResponse.h"

#include <string_view>

namespace pw::serve {

// `page` with `tags` placed before anything that could run: after a
// byte-order mark, white space, comments and the doctype, and for XML
// (`xml`) after the root element's start tag. UTF-16 pages get the tags in
// UTF-16.
Bytes WithTagsFirst(const Bytes& page, std::string_view tags, bool xml);
// `page` with the rel attribute of every <link> that asks the browser to
// connect ahead (preconnect, dns-prefetch, prefetch, prerender) renamed to
// "rev", so the link asks for nothing. Bytes are swapped in place.
Bytes WithoutConnectionHints(Bytes page);
// True when the page starts with a byte-order mark or names a charset near
// its start, where browsers look for one.
bool DeclaresCharset(const Bytes& page);

}  // namespace pw::serve
