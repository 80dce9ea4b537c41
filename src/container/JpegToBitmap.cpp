// JPEG decoding with libjpeg, written out as a 24-bit BMP file image.
#include "container/JpegToBitmap.h"

#include "Error.h"

#include <QtEndian>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <jerror.h>
#include <jpeglib.h>
#include <limits>

namespace pw {

namespace {

// BITMAPFILEHEADER, then BITMAPINFOHEADER; all fields little-endian.
constexpr qsizetype FileHeaderSize = 14;
constexpr qsizetype InfoHeaderSize = 40;
constexpr qsizetype PixelsOffset = FileHeaderSize + InfoHeaderSize;
constexpr quint16 BitmapSignature = 0x4d42;  // "BM"
constexpr quint16 BitsPerPixel = 24;
constexpr quint32 UncompressedRgb = 0;  // BI_RGB

constexpr qint64 MaxPixels = qint64(1) << 28;
constexpr qint64 MaxFileSize = std::numeric_limits<qint32>::max();
// libjpeg's own buffers, beside the bitmap; hostile headers of progressive
// pictures would otherwise claim gigabytes before any data is seen.
constexpr long MaxDecoderMemory = 1L << 30;

// libjpeg reports an error through a callback that must not return: it jumps
// back into Decoder::Run, which throws from there.
struct ErrorManager {
    jpeg_error_mgr base;  // first, so libjpeg's pointer to it is ours too
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*errors->base.format_message)(info, errors->message);
    std::longjmp(errors->escape, 1);
}

// Warnings are dropped, except data ending before the picture does, at the
// end of the file or at a marker inside the data: libjpeg would paint the rest
// grey and call it a success, which lets a file of a few bytes claim hundreds
// of megapixels and take seconds to fill them.
void EmitMessage(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        ErrorExit(info);
}

class Decoder {
public:
    Decoder()
    {
        info_.err = jpeg_std_error(&errors_.base);
        errors_.base.error_exit = ErrorExit;
        errors_.base.emit_message = EmitMessage;
        Run([&] {
            jpeg_create_decompress(&info_);
            created_ = true;
            info_.mem->max_memory_to_use = MaxDecoderMemory;
        });
    }
    ~Decoder()
    {
        if (created_)
            jpeg_destroy_decompress(&info_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    jpeg_decompress_struct& Info() { return info_; }

    // Runs libjpeg calls; a libjpeg error inside leaves as Error. The calls
    // must own nothing that needs destroying: the jump out skips destructors.
    template <typename Calls>
    void Run(Calls&& calls)
    {
        if (setjmp(errors_.escape))
            throw Error(QStringLiteral("The picture is not a readable JPEG picture (%1)")
                            .arg(QString::fromLocal8Bit(errors_.message)));
        calls();
    }

private:
    ErrorManager errors_{};
    jpeg_decompress_struct info_{};
    bool created_ = false;
};

void WriteHeaders(QByteArray& bitmap, qint32 width, qint32 height, quint32 imageSize)
{
    uchar* at = reinterpret_cast<uchar*>(bitmap.data());
    qToLittleEndian(BitmapSignature, at);  // bfType
    qToLittleEndian(quint32(bitmap.size()), at + 2);  // bfSize; bfReserved1/2 stay 0
    qToLittleEndian(quint32(PixelsOffset), at + 10);  // bfOffBits
    at += FileHeaderSize;
    qToLittleEndian(quint32(InfoHeaderSize), at);  // biSize
    qToLittleEndian(width, at + 4);  // biWidth
    qToLittleEndian(height, at + 8);  // biHeight > 0: rows bottom-up
    qToLittleEndian(quint16(1), at + 12);  // biPlanes
    qToLittleEndian(BitsPerPixel, at + 14);  // biBitCount
    qToLittleEndian(UncompressedRgb, at + 16);  // biCompression
    qToLittleEndian(imageSize, at + 20);  // biSizeImage; resolution and
}  // colour table fields stay 0

// One row of CMYK samples into BGR. Adobe's programs store the inks inverted
// (0 = full ink) and mark their files; others store them as they are.
void CmykToBgr(const JSAMPLE* cmyk, uchar* bgr, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int channel = 0; channel < 3; ++channel) {
            const int ink = inverted ? cmyk[channel] : 255 - cmyk[channel];
            bgr[2 - channel] = uchar((ink * k + 127) / 255);
        }
    }
}

}  // namespace

QByteArray JpegToBitmap(QByteArrayView jpeg)
{
    Decoder decoder;
    jpeg_decompress_struct& info = decoder.Info();
    decoder.Run([&] {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()),
                     static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
    });
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // libjpeg-turbo writes BMP's byte order itself, from colour and grey alike.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;

    const qint64 width = info.image_width, height = info.image_height;
    const qint64 stride = (width * 3 + 3) / 4 * 4;
    const qint64 fileSize = PixelsOffset + stride * height;
    if (width * height > MaxPixels || fileSize > MaxFileSize)
        throw Error(QStringLiteral("The JPEG picture is too large (%1 x %2 pixels)").arg(width).arg(height));

    QByteArray bitmap(fileSize, '\0');  // row padding stays zero
    WriteHeaders(bitmap, qint32(width), qint32(height), quint32(stride * height));
    uchar* const pixels = reinterpret_cast<uchar*>(bitmap.data()) + PixelsOffset;
    decoder.Run([&] {
        jpeg_start_decompress(&info);
        JSAMPARRAY cmykRow = nullptr;
        if (cmyk)
            cmykRow = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * 4, 1);
        while (info.output_scanline < info.output_height) {
            uchar* row = pixels + (height - 1 - info.output_scanline) * stride;
            if (cmyk) {
                jpeg_read_scanlines(&info, cmykRow, 1);
                CmykToBgr(cmykRow[0], row, info.output_width, info.saw_Adobe_marker);
            } else {
                jpeg_read_scanlines(&info, &row, 1);
            }
        }
        // Once the last row is in, the picture is whole: a missing end marker
        // is no reason to refuse it, so jpeg_finish_decompress is not called.
    });
    return bitmap;
}

}  // namespace pw
