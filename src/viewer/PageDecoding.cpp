// Page decoding over Qt's decoders (to be replaced by the core's HTML decoder).
#include "viewer/PageDecoding.h"

#include <QStringDecoder>

namespace pw::viewer {

QString DecodePage(QByteArrayView bytes)
{
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

QString DecodePageAs(QByteArrayView bytes, const QByteArray& charset)
{
    QStringDecoder decoder(charset.constData());
    return charset.isEmpty() || !decoder.isValid() ? DecodePage(bytes) : QString(decoder.decode(bytes));
}

}  // namespace pw::viewer
