// A page file's bytes as text, for the search and the source window.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace pw::viewer {

// The text of a page as the authoring program reads it (DecodeHtmlStream):
// by byte-order mark, else by its charset declaration, else UTF-8; a page
// declaring UTF-7 that is not is read as UTF-8. Never throws.
QString DecodePage(QByteArrayView bytes);

// The bytes read in `charset` (a web charset name ICU knows); as DecodePage
// when the name is empty or unknown. Never throws.
QString DecodePageAs(QByteArrayView bytes, const QByteArray& charset);

}  // namespace pw::viewer
