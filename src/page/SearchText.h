// What the reader's search knows of a page: its title and readable text.
#pragma once

#include "page/PageText.h"

#include <QByteArrayView>
#include <QHash>
#include <optional>

namespace pw {

// A page's search text read before the compile (by the check), with the
// digest of the bytes it was read from: it stands for a parse of the same
// bytes alone.
struct KnownSearchText {
    std::size_t Digest = 0;  // PageDigest of the page file
    PageText Text;  // ExtractPageText of the page's UTF-8 text
};

// Search texts known before the compile, by the page's real path.
using KnownSearchTexts = QHash<QString, KnownSearchText>;

// The most text kept for the compile: the pages of a larger book past it
// are parsed again, so that keeping costs a bounded amount of memory.
inline constexpr qsizetype KnownSearchTextsMaxBytes = 64 << 20;

// A digest of a page file, to tell that it is unchanged since it was read;
// no guard against forgery.
std::size_t PageDigest(QByteArrayView bytes);

// The search text of a packed file by its entry name and bytes: HTML pages
// are decoded (DecodePage) and their text extracted; plain text files are
// taken whole, blanks collapsed; other files have none. A page without a
// title is titled by its file name. Never throws. Reentrant.
// With `known`, an HTML page's text is taken (moved) out of it when it was
// read from these bytes, not parsed again.
std::optional<PageText> SearchTextOf(const QString& entryName, QByteArrayView bytes, KnownSearchText* known = nullptr);

}  // namespace pw
