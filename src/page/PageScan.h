// A page's search text, title, references and anchors from one pass of the
// HTML tokenizer, without building a tree.
#pragma once

#include "page/PageLinks.h"
#include "page/PageText.h"

#include <QByteArrayView>

namespace pw {

// What ScanPage reads; the references and anchors only when asked for.
struct PageScan {
    PageText Text;
    PageLinks Links;  // Title and Cut always; References and Anchors with `withLinks`
};

// Reads UTF-8 page text as the HTML tokenizer tokenizes it, following which
// element it is in from the tags alone (no tree is built): text, title and
// headings as ExtractPageText describes them, references and anchors as
// ReadPageLinks does. Where a tree builder would move or close elements the
// tags do not (text the tree builder moves out of a table, an element
// closed implicitly by an end tag of its ancestor), the text can differ from
// the tree's in its blanks; docs/PAGE-TEXT.md lists how. At most
// PageParseMaxBytes are read. Linear in the page; never throws. Reentrant.
PageScan ScanPage(QByteArrayView utf8, bool withLinks);

// The title ScanPage reads, without the rest of the text; with `closed`,
// whether the title's end tag was read and no later title can take its
// place (one the tree would move before a table holding it). Never throws.
// Reentrant.
QString ScanTitle(QByteArrayView utf8, bool* closed = nullptr);

}  // namespace pw
