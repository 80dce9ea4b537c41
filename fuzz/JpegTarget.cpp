// Fuzz target for the splash picture conversion, with seeds made by
// libjpeg's compressor.
#include "TargetBodies.h"
#include "Targets.h"

#include "Error.h"
#include "container/JpegToBitmap.h"

#include <QtEndian>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace pw::fuzz {

namespace {

constexpr qsizetype BitmapHeaderSize = 54;

// A small picture in `space`, optionally progressive, its samples a ramp.
QByteArray EncodeJpeg(int width, int height, J_COLOR_SPACE space, int components, bool progressive)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 50, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(width * components));
    while (info.next_scanline < info.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = JSAMPLE((i * 37 + info.next_scanline * 11) & 0xFF);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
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
    const qint64 rowSize = (qint64(width) * 3 + 3) / 4 * 4;
    Require(width > 0 && height > 0 && bitmap.size() == BitmapHeaderSize + rowSize * height,
            "the bitmap's size does not match its headers");
}

QList<QByteArray> JpegSeeds()
{
    return {EncodeJpeg(3, 2, JCS_RGB, 3, false), EncodeJpeg(9, 5, JCS_GRAYSCALE, 1, false),
            EncodeJpeg(17, 9, JCS_RGB, 3, true), EncodeJpeg(2, 2, JCS_CMYK, 4, false)};
}

}  // namespace pw::fuzz
