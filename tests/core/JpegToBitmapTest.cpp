// JPEG pictures made here with libjpeg's compressor, turned into BMP images:
// header fields, row order and padding, colours of every colour model, and
// refusal of what is not a whole JPEG picture.
#include "Error.h"
#include "container/JpegToBitmap.h"

#include "../JpegPicture.h"

#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace pw;

namespace {

struct Rgb {
    int r, g, b;
};

// A picture to encode: its samples in `space`, and the colour each pixel
// should come back as.
struct Source {
    int width, height;
    J_COLOR_SPACE space;  // of the samples handed to the compressor
    J_COLOR_SPACE stored;  // inside the JPEG file
    std::function<std::vector<JSAMPLE>(int x, int y)> samples;
    std::function<Rgb(int x, int y)> expected;
};

int Components(J_COLOR_SPACE space)
{
    return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

// Quality 100 without chroma subsampling keeps every sample within a few
// steps of its source.
QByteArray EncodeJpeg(const Source& source)
{
    const JpegPicture picture{source.width,  source.height, source.space, Components(source.space),
                              source.stored, 100,           false,        true};
    return ::EncodeJpeg(picture, [&](int y, JSAMPLE* row) {
        for (int x = 0; x < source.width; ++x)
            for (JSAMPLE sample : source.samples(x, y))
                *row++ = sample;
    });
}

quint32 U32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 U16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

JSAMPLE Ramp(int position, int length)
{
    return JSAMPLE(length > 1 ? position * 255 / (length - 1) : 0);
}

// Red grows to the right, green downwards, blue is fixed: a mirrored, flipped
// or channel-swapped picture cannot pass for the source.
Source ColourRamp(int width, int height)
{
    auto colour = [=](int x, int y) { return Rgb{Ramp(x, width), Ramp(y, height), 60}; };
    return {width,
            height,
            JCS_RGB,
            JCS_YCbCr,
            [=](int x, int y) {
                const Rgb c = colour(x, y);
                return std::vector<JSAMPLE>{JSAMPLE(c.r), JSAMPLE(c.g), JSAMPLE(c.b)};
            },
            colour};
}

Source GreyRamp(int width, int height)
{
    auto grey = [=](int x, int y) { return int(Ramp(x + y, width + height - 1)); };
    return {width,
            height,
            JCS_GRAYSCALE,
            JCS_GRAYSCALE,
            [=](int x, int y) { return std::vector<JSAMPLE>{JSAMPLE(grey(x, y))}; },
            [=](int x, int y) {
                return Rgb{grey(x, y), grey(x, y), grey(x, y)};
            }};
}

// Inks stored inverted, as Adobe's programs write them: a colour channel is
// the product of its inverted ink and the inverted black.
Source AdobeCmykRamp(int width, int height, J_COLOR_SPACE stored)
{
    auto inks = [=](int x, int y) {
        return std::vector<JSAMPLE>{Ramp(x, width), Ramp(y, height), 200, JSAMPLE(x < width / 2 ? 255 : 128)};
    };
    return {width, height, JCS_CMYK, stored, inks, [=](int x, int y) {
                const std::vector<JSAMPLE> i = inks(x, y);
                return Rgb{i[0] * i[3] / 255, i[1] * i[3] / 255, i[2] * i[3] / 255};
            }};
}

// Sets the height and width in the frame header (SOF0) of a baseline JPEG.
QByteArray WithDimensions(QByteArray jpeg, quint16 width, quint16 height)
{
    const qsizetype frame = jpeg.indexOf("\xff\xc0");
    // FF C0, segment length (2), sample precision (1), height (2), width (2)
    qToBigEndian(height, jpeg.data() + frame + 5);
    qToBigEndian(width, jpeg.data() + frame + 7);
    return jpeg;
}

}  // namespace

TEST(JpegToBitmap, WritesBottomUpTwentyFourBitRowsPaddedToFourBytes)
{
    struct Case {
        const char* name;
        Source source;
    };
    const Case cases[] = {
        {"colour 8x8", ColourRamp(8, 8)},
        {"colour 17x5", ColourRamp(17, 5)},  // 51-byte rows padded to 52
        {"colour 2x3", ColourRamp(2, 3)},  // 6-byte rows padded to 8
        {"grey 9x7", GreyRamp(9, 7)},
        {"Adobe CMYK 16x4", AdobeCmykRamp(16, 4, JCS_CMYK)},
        {"Adobe YCCK 16x4", AdobeCmykRamp(16, 4, JCS_YCCK)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Source& source = c.source;
        const QByteArray bitmap = JpegToBitmap(EncodeJpeg(source));
        const int stride = (source.width * 3 + 3) / 4 * 4;
        ASSERT_EQ(bitmap.size(), 54 + stride * source.height);

        EXPECT_EQ(bitmap.left(2), "BM");
        EXPECT_EQ(U32(bitmap, 2), quint32(bitmap.size()));  // bfSize
        EXPECT_EQ(U32(bitmap, 6), 0u);  // bfReserved1, bfReserved2
        EXPECT_EQ(U32(bitmap, 10), 54u);  // bfOffBits
        EXPECT_EQ(U32(bitmap, 14), 40u);  // biSize
        EXPECT_EQ(qint32(U32(bitmap, 18)), source.width);  // biWidth
        EXPECT_EQ(qint32(U32(bitmap, 22)), source.height);  // biHeight > 0: bottom-up
        EXPECT_EQ(U16(bitmap, 26), 1);  // biPlanes
        EXPECT_EQ(U16(bitmap, 28), 24);  // biBitCount
        EXPECT_EQ(U32(bitmap, 30), 0u);  // biCompression: BI_RGB
        EXPECT_EQ(U32(bitmap, 34), quint32(stride * source.height));  // biSizeImage
        EXPECT_EQ(U32(bitmap, 46), 0u);  // biClrUsed: no colour table

        for (int y = 0; y < source.height; ++y) {
            const char* row = bitmap.constData() + 54 + (source.height - 1 - y) * stride;
            for (int x = 0; x < source.width; ++x) {
                const Rgb want = source.expected(x, y);
                const auto* bgr = reinterpret_cast<const uchar*>(row + 3 * x);
                EXPECT_NEAR(bgr[2], want.r, 6) << "red at " << x << "," << y;
                EXPECT_NEAR(bgr[1], want.g, 6) << "green at " << x << "," << y;
                EXPECT_NEAR(bgr[0], want.b, 6) << "blue at " << x << "," << y;
            }
            for (int pad = source.width * 3; pad < stride; ++pad)
                EXPECT_EQ(row[pad], '\0') << "padding of row " << y;
        }
    }
}

TEST(JpegToBitmap, RefusesWhatIsNotAWholeJpegPicture)
{
    const QByteArray good = EncodeJpeg(ColourRamp(64, 64));
    const qsizetype scan = good.indexOf("\xff\xda");  // start of scan: pixel data follows
    ASSERT_GT(scan, 0);
    struct Case {
        const char* name;
        QByteArray input;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("GIF89a and then some bytes that are no picture at all")},
        {"start marker only", QByteArray("\xff\xd8", 2)},
        {"ends in its header", good.left(scan / 2)},
        {"ends in its pixel data", good.left(scan + (good.size() - scan) / 2)},
        // A file of a few bytes may claim a huge picture and close early with
        // its end marker; filling the rest would take seconds.
        {"end marker inside its pixel data", good.left(scan + (good.size() - scan) / 2) + "\xff\xd9"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(JpegToBitmap(c.input), Error) << c.name;
}

// The bitmap of a hostile header would need gigabytes: it is refused before
// any of them is taken (this test would otherwise run out of memory or time).
TEST(JpegToBitmap, RefusesAbsurdDimensionsBeforeDecoding)
{
    const QByteArray small = EncodeJpeg(ColourRamp(8, 8));
    EXPECT_THROW(JpegToBitmap(WithDimensions(small, 65000, 65000)), Error);
    EXPECT_THROW(JpegToBitmap(WithDimensions(small, 16385, 16384)), Error);  // 2^28 + 2^14 pixels
}
