// TIconChange: puts the author's icon into the viewer program image. The
// viewer carries one 32 x 32, 256-colour icon image whose bitmap header is
// the last header word (40, little-endian) of the program; the replacement
// overwrites that image in place, at its fixed length.
#pragma once

#include "format/IconImage.h"

#include <QByteArray>
#include <QString>

namespace pw {

class TIconChange {
public:
    static constexpr qsizetype IconImageSize = icon::ImageSize;

    // The offset of the last 32-bit little-endian word 40 in `bytes`,
    // searching from offset size - 4 down to offset 2; 0 when there is none.
    static qint32 FindImageHeader(QByteArrayView bytes);

    // Overwrites the 2215 bytes after the first byte of the viewer's icon
    // header with the bytes after the first byte of the icon file's last
    // header (from offset 1 when it has none), zero-filled to 2215 bytes.
    // Answers false, leaving the image unchanged, when the image has no
    // header word. Throws Error when the icon file cannot be read.
    bool ReplaceIcon(QByteArray& viewerImage, const QString& iconPath);
    // Overwrites the viewer's icon image as ReplaceIcon does with the bytes
    // after the first of `image`, an image of IconImageSize bytes.
    bool PutIconImage(QByteArray& viewerImage, const QByteArray& image);

    qint32 HeaderOffset() const { return m_headerOffset; }

private:
    qint32 m_headerOffset = 0;
};

}  // namespace pw
