// Content types of a book's files, by their names.
#pragma once

#include <QByteArray>
#include <QString>

namespace pw {

// The MIME type the web view is told for the entry `entryName`, from its
// extension (any letter case): the type every reader serves it as, else the
// shared MIME database's; "application/octet-stream" when unknown.
// Thread-safe.
QByteArray MimeTypeOf(const QString& entryName);

// True for the types whose text a page's charset applies to.
bool IsHtmlType(const QByteArray& mimeType);

}  // namespace pw
