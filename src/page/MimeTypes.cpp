// MIME types: the book's own table, then Qt's copy of the shared MIME
// database for the extensions the table does not know.
#include "page/MimeTypes.h"

#include "format/ContentTypes.h"

#include <QMimeDatabase>

namespace pw {

QByteArray MimeTypeOf(const QString& entryName)
{
    const QByteArray name = entryName.toUtf8();
    const std::string_view nameView(name.constData(), name.size());
    if (const std::string_view known = contenttype::Known(nameView); !known.empty())
        return QByteArray(known.data(), qsizetype(known.size()));
    const std::string extension = contenttype::Extension(nameView);
    if (extension.empty())
        return "application/octet-stream";
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + QString::fromStdString(extension),
                                                           QMimeDatabase::MatchExtension);
    return type.isDefault() ? QByteArray("application/octet-stream") : type.name().toLatin1();
}

bool IsHtmlType(const QByteArray& mimeType)
{
    return contenttype::IsHtml(std::string_view(mimeType.constData(), mimeType.size()));
}

}  // namespace pw
