// Page decoding in a chosen charset, over ICU's converters.
#include "viewer/PageDecoding.h"

#include "Error.h"
#include "page/CharsetDecoder.h"
#include "page/HtmlDecoder.h"

namespace pw::viewer {

QString DecodePageAs(QByteArrayView bytes, const QByteArray& charset)
{
    const TCharsetDecoder decoder(QString::fromLatin1(charset));
    if (charset.isEmpty() || decoder.Charset().isEmpty())
        return DecodePage(bytes);
    try {
        return decoder.ToUnicode(bytes);
    } catch (const Error&) {
        return DecodePage(bytes);
    }
}

}  // namespace pw::viewer
