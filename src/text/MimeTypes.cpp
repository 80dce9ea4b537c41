// MIME types from Qt's copy of the shared MIME database, with the web's own
// choices for the types a page depends on.
#include "text/MimeTypes.h"

#include <QHash>
#include <QMimeDatabase>

namespace pw {

namespace {

// Where the database's answer is not what browsers expect of a web server.
const QHash<QString, QByteArray>& WebTypes()
{
    static const QHash<QString, QByteArray> types = {
        {"htm", "text/html"},         {"html", "text/html"},
        {"shtml", "text/html"},       {"css", "text/css"},
        {"js", "text/javascript"},    {"mjs", "text/javascript"},
        {"json", "application/json"}, {"svg", "image/svg+xml"},
        {"txt", "text/plain"},        {"xhtml", "application/xhtml+xml"},
        {"woff", "font/woff"},        {"woff2", "font/woff2"},
    };
    return types;
}

}  // namespace

QByteArray MimeTypeOf(const QString& entryName)
{
    const qsizetype dot = entryName.lastIndexOf(u'.');
    const qsizetype slash = std::max(entryName.lastIndexOf(u'\\'), entryName.lastIndexOf(u'/'));
    if (dot <= slash)
        return "application/octet-stream";
    const QString extension = entryName.mid(dot + 1).toLower();
    if (const auto known = WebTypes().constFind(extension); known != WebTypes().cend())
        return *known;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension,
                                                           QMimeDatabase::MatchExtension);
    return type.isDefault() ? QByteArray("application/octet-stream") : type.name().toLatin1();
}

bool IsHtmlType(const QByteArray& mimeType)
{
    return mimeType == "text/html" || mimeType == "application/xhtml+xml";
}

}  // namespace pw
