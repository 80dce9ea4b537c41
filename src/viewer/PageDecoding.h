// A page file's bytes as text in a charset the reader chose, for the source
// window.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace pw::viewer {

// The bytes read in `charset` (a web charset name ICU knows); as DecodePage
// (page/HtmlDecoder.h) when the name is empty or unknown. Never throws.
QString DecodePageAs(QByteArrayView bytes, const QByteArray& charset);

}  // namespace pw::viewer
