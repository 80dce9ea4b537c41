// The readable text of a web page, for the book viewer's full-text search.
#pragma once

#include <QString>
#include <QStringView>

namespace pw {

// Most UTF-8 bytes of a page that are parsed; the rest is not searched. This
// bounds the parser's time and memory on hostile pages.
inline constexpr qsizetype PageTextMaxBytes = 8 << 20;

struct PageText {
    QString Title;  // the first title element's text
    QString Body;   // every other text a reader sees, in document order
};

// Parses decoded page text as HTML5 (offline, no scripts, nothing fetched)
// and answers its title and body text: tags dropped, character references
// decoded, the contents of scripts, style sheets and templates left out,
// white space collapsed to single blanks, element boundaries that break a
// line (paragraphs, cells, list items, <br> ...) kept as one blank. Never
// throws for any input. Reentrant.
PageText ExtractPageText(QStringView html);

}  // namespace pw
