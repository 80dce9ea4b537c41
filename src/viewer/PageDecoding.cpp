// Page decoding over the core's HTML decoder and ICU charsets.
#include "viewer/PageDecoding.h"

#include "Error.h"
#include "text/CharsetDecoder.h"
#include "text/HtmlDecoder.h"

namespace pw::viewer {

QString DecodePage(QByteArrayView bytes)
{
    try {
        return DecodeHtmlStream(bytes);
    } catch (const Error&) {
        // Bytes that claim UTF-7 and are not: read them as UTF-8.
        return QString::fromUtf8(bytes);
    }
}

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
