// The book's icon from any picture: the viewer carries one 32 x 32,
// 256-colour icon image with its mask, which the compile overwrites. This
// part reads pictures with Qt Gui; IconFile.h decides whether one is needed.
#pragma once

#include <QByteArray>
#include <QString>

namespace pw {

// The 2216-byte image (bitmap header, 256 colours, 32 x 32 pixels bottom
// row first, then the mask) made from the picture at `path` in any format
// Qt reads: scaled to fit and centred; pixels less than half opaque become
// transparent in the mask. Throws Error when the picture cannot be read.
// Needs a QCoreApplication (for the image format plugins).
QByteArray ViewerIconImage(const QString& path);

}  // namespace pw
