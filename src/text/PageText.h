// The readable text of a web page, for the book viewer's full-text search.
#pragma once

#include <QString>
#include <QStringView>

namespace pw {

// Most UTF-8 bytes and tags ('<') of a page that are read; the rest is not
// searched. The parser's time grows with the square of the nesting depth, so
// a page is parsed in pieces of at most PageTextPieceTags tags, each cut
// where a tag starts. Together these bound the work on a hostile page.
inline constexpr qsizetype PageTextMaxBytes = 8 << 20;
inline constexpr qsizetype PageTextMaxTags = 100000;
inline constexpr qsizetype PageTextPieceTags = 2048;

struct PageText {
    QString Title;  // the first title element's text
    QString Body;  // every other text a reader sees, in document order
};

// Parses decoded page text as HTML5 (offline, no scripts, nothing fetched)
// and answers its title and body text: tags dropped, character references
// decoded, the contents of scripts, style sheets and templates left out,
// white space collapsed to single blanks, element boundaries that break a
// line (paragraphs, cells, list items, <br> ...) kept as one blank. A
// script or comment cut by a piece boundary may leak some of its text into
// the body. Never throws for any input. Reentrant.
PageText ExtractPageText(QStringView html);

}  // namespace pw
