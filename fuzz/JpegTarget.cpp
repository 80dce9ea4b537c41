// Fuzz target for the splash picture conversion, with seeds made by
// libjpeg's compressor.
#include "TargetBodies.h"
#include "Targets.h"

#include "Error.h"
#include "container/JpegToBitmap.h"

#include "../tests/JpegPicture.h"

#include <QtEndian>
#include <vector>

namespace pw::fuzz {

namespace {

// Converts the input to a bitmap and checks that the result's length follows from the width and
// height in its own headers. An Error from the conversion is an accepted refusal and ends the run.
// The seeds are small ramps that vary in size, colour space and progressive coding.
constexpr qsizetype BitmapHeaderSize = 54;

// A small picture in `space`, optionally progressive, its samples a ramp.
QByteArray EncodeRamp(int width, int height, J_COLOR_SPACE space, int components, bool progressive)
{
    return EncodeJpeg({width, height, space, components, JCS_UNKNOWN, 50, progressive}, [&](int y, JSAMPLE* row) {
        for (int i = 0; i < width * components; ++i)
            row[i] = JSAMPLE((i * 37 + y * 11) & 0xFF);
    });
}

}  // namespace

void RunJpeg(QByteArrayView input)
{
    QByteArray bitmap;
    try {
        bitmap = JpegToBitmap(input);
    } catch (const Error&) {
        return;
    }
    Require(bitmap.size() >= BitmapHeaderSize, "a bitmap without its headers");
    const qint32 width = qFromLittleEndian<qint32>(bitmap.constData() + 18);
    const qint32 height = qFromLittleEndian<qint32>(bitmap.constData() + 22);
    // Bitmap rows are padded to four bytes: width 3 takes 9 bytes, padded to 12, so a 3 by 2
    // picture needs 54 + 24 = 78 bytes. The 64-bit arithmetic keeps a large width from
    // overflowing.
    const qint64 rowSize = (qint64(width) * 3 + 3) / 4 * 4;
    Require(width > 0 && height > 0 && bitmap.size() == BitmapHeaderSize + rowSize * height,
            "the bitmap's size does not match its headers");
}

QList<QByteArray> JpegSeeds()
{
    return {EncodeRamp(3, 2, JCS_RGB, 3, false), EncodeRamp(9, 5, JCS_GRAYSCALE, 1, false),
            EncodeRamp(17, 9, JCS_RGB, 3, true), EncodeRamp(2, 2, JCS_CMYK, 4, false)};
}

}  // namespace pw::fuzz
