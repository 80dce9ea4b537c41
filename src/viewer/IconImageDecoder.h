// The icon image a book carries at the end of its viewer program: a bitmap
// information header, a colour table, the colour pixels and the mask, as in
// an icon file.
#pragma once

#include <QByteArrayView>
#include <QImage>

namespace pw::viewer {

// Decodes an icon image by its own header: width and height (1..256; the
// stored height counts colour pixels and mask), 1, 4, 8, 24 or 32 bits per
// pixel, uncompressed. Pixels that the mask marks, and for 32 bits those of
// alpha 0 when the image has an alpha channel, are transparent. Answers a
// null image for anything else or when the bytes are too short. Never throws.
QImage DecodeIconImage(QByteArrayView image);

}  // namespace pw::viewer
