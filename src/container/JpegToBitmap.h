// Turning a JPEG picture into a Windows bitmap file image (BMP).
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pw {

// Decodes the JPEG file image `jpeg` and answers a BMP file image of the same
// picture: file and information headers (54 bytes), then 24-bit BGR rows,
// bottom-up, each padded to 4 bytes. Grey and CMYK pictures come out as RGB.
// Throws Error when `jpeg` is not a decodable JPEG picture (including one
// whose data ends early) or when the picture has more than 2^28 pixels; the
// size is checked before any pixel memory is taken. Holds no shared state:
// safe on any thread.
QByteArray JpegToBitmap(QByteArrayView jpeg);

}  // namespace pw
