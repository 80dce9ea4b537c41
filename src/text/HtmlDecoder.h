// Turning a page file's bytes into text: byte-order mark, else the page's
// own charset declaration, else the system code page (UTF-8).
#pragma once

#include <QByteArrayView>
#include <QString>

namespace pw {

// Decodes a whole page file. FF FE / FE FF select UTF-16 (little / big
// endian) for the rest, up to the first zero code unit. Otherwise the bytes up
// to the first zero byte are decoded by the first charset declaration found
// anywhere in them: UTF-7 strictly, UTF-8 strictly (malformed UTF-8 gives the
// empty text), other charsets through ICU; an unknown or missing name gives
// the system code page. Throws Error "Invalid UTF7" for bad UTF-7.
// Reentrant; reads only `page`.
QString DecodeHtmlStream(QByteArrayView page);

}  // namespace pw
