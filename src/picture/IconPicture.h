// The book's icon from any picture: the viewer carries one 32 x 32,
// 256-colour icon image with its mask, which the compile overwrites.
#pragma once

#include "container/SettingsRecords.h"

#include <QByteArray>
#include <QString>

namespace pw {

// Whether the compile copies the file's image byte for byte: an icon file
// of at most MaxIconSize bytes, the kind the viewer's image was made for.
bool IsViewerIconFile(const QString& path);

// The 2216-byte image (bitmap header, 256 colours, 32 x 32 pixels bottom
// row first, then the mask) made from the picture at `path` in any format
// Qt reads: scaled to fit and centred; pixels less than half opaque become
// transparent in the mask. Throws Error when the picture cannot be read.
// Needs a QCoreApplication (for the image format plugins).
QByteArray ViewerIconImage(const QString& path);

// The image a compile of these settings puts into the viewer: empty when
// the book has no icon of its own or its file is copied as it is, else the
// picture converted. Throws Error as ViewerIconImage does.
QByteArray IconImageFor(const TViewerOption& option);

}  // namespace pw
