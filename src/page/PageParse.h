// Parsing a page through gumbo with its work bounded, for the walks that
// read the parse: the links of the check and the text of the search.
#pragma once

#include <QByteArrayView>
#include <functional>
#include <gumbo.h>

namespace pw {

// Most UTF-8 bytes of a page that are parsed; the rest is neither checked
// nor searched. The parser's work grows with the number of tags times the
// nesting depth: a page whose estimate of that passes PageParseWholeWork
// (deeply nested hostile pages) is parsed in pieces of at most
// PageParsePieceTags tags, each cut where a tag starts; a piece loses the
// context of the ones before it (ids of table rows cut off from their table
// are dropped, for one, and a script cut in two shows its second half as
// text).
inline constexpr qsizetype PageParseMaxBytes = 8 << 20;
inline constexpr qsizetype PageParsePieceTags = 4096;
inline constexpr qsizetype PageParseWholeWork = qsizetype(1) << 26;

// A walk over the parse of one piece, whose first line is line
// `lineOffset` + 1 of the page.
using PieceWalk = std::function<void(const GumboNode& document, int lineOffset)>;

// Parses UTF-8 page text as HTML5 (nothing fetched, no scripts), in order,
// and hands the parse of each piece to `walk`; the parse lives until the
// walk returns. Answers false when the page was cut at PageParseMaxBytes.
// Throws only what `walk` throws. Reentrant.
bool ParsePage(QByteArrayView utf8, const PieceWalk& walk);

}  // namespace pw
