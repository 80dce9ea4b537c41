// A page's document title, read the thorough way: the page is decoded and
// tokenized as HTML5 (ScanTitle: offline, no scripts, nothing fetched).
#pragma once

#include <QByteArrayView>
#include <QString>

namespace pw {

// Most UTF-8 bytes and markup characters ('<') of a page that the title is
// looked for in; they bound the parser's work on hostile pages.
inline constexpr qsizetype TitleParseMaxBytes = 1 << 20;
inline constexpr qsizetype TitleParseMaxTags = 1024;

// Decodes `page` with DecodeHtmlStream and answers its document title: the
// text of the first HTML title element, character references decoded, ASCII
// white space stripped and collapsed. Empty when the page has none within the
// limits above. Throws Error as DecodeHtmlStream does. Reentrant.
QString ReadHtmlTitle(QByteArrayView page);

}  // namespace pw
