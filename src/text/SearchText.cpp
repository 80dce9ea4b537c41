// Search text by content type: HTML through the page decoder and parser.
#include "text/SearchText.h"

#include "text/HtmlDecoder.h"
#include "text/MimeTypes.h"

namespace pw {

std::optional<PageText> SearchTextOf(const QString& entryName, QByteArrayView bytes)
{
    const QByteArray type = MimeTypeOf(entryName);
    PageText text;
    if (IsHtmlType(type)) {
        // Pages in UTF-8 are their own text: only the rest are decoded.
        const std::optional<QByteArrayView> utf8 = Utf8PageText(bytes);
        text = ExtractPageText(utf8 ? *utf8 : QByteArrayView(DecodePage(bytes).toUtf8()));
    } else if (type == "text/plain") {
        text.Body = DecodePage(bytes).simplified();
    } else {
        return std::nullopt;
    }
    if (text.Title.isEmpty())
        text.Title = entryName.mid(entryName.lastIndexOf(u'\\') + 1);
    return text;
}

}  // namespace pw
