// Turning a page file's bytes into text: byte-order mark, else the page's
// own charset declaration, else UTF-8 where the bytes are, else the charset
// they look like.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace pw {

// Decodes a whole page file. FF FE / FE FF select UTF-16 (little / big
// endian) for the rest, up to the first zero code unit. Otherwise the bytes up
// to the first zero byte are decoded by the first charset declaration found
// anywhere in them ("charset=gbk" in a content attribute, or the quoted
// value of <meta charset="gbk">): UTF-7 strictly, UTF-8 strictly (malformed
// UTF-8 gives the empty text; a declared UTF-16 or UTF-32 counts as UTF-8),
// other charsets through ICU. Without a declaration ICU knows, bytes that
// are UTF-8 are read so, others in the charset ICU's detector finds, else as
// UTF-8 with replacement characters. Throws Error "Invalid UTF7" for bad
// UTF-7. Reentrant; reads only `page`.
QString DecodeHtmlStream(QByteArrayView page);

// The text DecodeHtmlStream reads from `page`, as UTF-8, when that is the
// page's own bytes (the ones before the first zero byte, less a UTF-8
// byte-order mark): the page reads as UTF-8 and is valid UTF-8. Nothing
// otherwise. Found without decoding. Never throws.
std::optional<QByteArrayView> Utf8PageText(QByteArrayView page);

// DecodeHtmlStream, reading a page that claims UTF-7 and is not as UTF-8.
// What the reader's search indexes. Never throws.
QString DecodePage(QByteArrayView page);

// The web name of the charset DecodePage reads `page` in ("UTF-8", "GBK",
// "UTF-16LE" ...), for telling a browser to read it alike; empty for UTF-7,
// which browsers do not read. Never throws.
QByteArray PageCharset(QByteArrayView page);

}  // namespace pw
