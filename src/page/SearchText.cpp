// Search text by content type: HTML through the page decoder and parser.
#include "page/SearchText.h"

#include "page/HtmlDecoder.h"
#include "page/MimeTypes.h"

namespace pw {

namespace {

PageText HtmlSearchText(QByteArrayView bytes)
{
    // Pages in UTF-8 are their own text: only the rest are decoded.
    const std::optional<QByteArrayView> utf8 = Utf8PageText(bytes);
    return ExtractPageText(utf8 ? *utf8 : QByteArrayView(DecodePage(bytes).toUtf8()));
}

}  // namespace

std::size_t PageDigest(QByteArrayView bytes)
{
    return qHashBits(bytes.data(), size_t(bytes.size()));
}

std::optional<PageText> SearchTextOf(const QString& entryName, QByteArrayView bytes, KnownSearchText* known)
{
    const QByteArray type = MimeTypeOf(entryName);
    PageText text;
    if (IsHtmlType(type)) {
        text = known && known->Digest == PageDigest(bytes) ? std::move(known->Text) : HtmlSearchText(bytes);
    } else if (type == "text/plain") {
        text.Body = DecodePage(bytes).simplified().toUtf8();
    } else {
        return std::nullopt;
    }
    if (text.Title.isEmpty())
        text.Title = entryName.mid(entryName.lastIndexOf(u'\\') + 1).toUtf8();
    return text;
}

}  // namespace pw
