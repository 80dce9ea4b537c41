// Icon image decoding with every length checked against the bytes at hand.
#include "viewer/IconImageDecoder.h"

#include <QtEndian>

namespace pw::viewer {

namespace {

// Fields of the bitmap information header.
constexpr qsizetype HeaderSize = 40;
// Byte offsets from the start of the header; the numbers there are little-endian.
constexpr qsizetype WidthAt = 4;
constexpr qsizetype HeightAt = 8;
constexpr qsizetype BitCountAt = 14;
constexpr qsizetype CompressionAt = 16;
constexpr qsizetype ColoursUsedAt = 32;

// Bytes per row, padded to a multiple of 4: at 1 bit, 32 pixels take (32 + 31) / 32 * 4 = 4 bytes
// and 33 take 8.
qint64 Stride(qint64 width, int bits)
{
    return (width * bits + 31) / 32 * 4;
}

// Offsets count from the start of the image. A 32 by 32 image of 4 bits with 16 colours has
// pixelsAt 40 + 64 = 104, maskAt 104 + 16 * 32 = 616 and end 616 + 4 * 32 = 744.
struct Layout {
    int width = 0;
    int height = 0;
    int bits = 0;
    qint64 colours = 0;
    qint64 pixelsAt = 0;
    qint64 maskAt = 0;
    qint64 end = 0;
};

// True means that the colour table, pixels and mask lie wholly within the bytes. DecodeIconImage
// relies on that and checks no offsets itself.
bool ReadLayout(QByteArrayView image, Layout& layout)
{
    // The length is tested first, so the field reads below stay inside the header.
    if (image.size() < HeaderSize || qFromLittleEndian<quint32>(image.data()) != HeaderSize)
        return false;
    const qint32 width = qFromLittleEndian<qint32>(image.data() + WidthAt);
    const qint32 storedHeight = qFromLittleEndian<qint32>(image.data() + HeightAt);
    const int bits = qFromLittleEndian<quint16>(image.data() + BitCountAt);
    const quint32 compression = qFromLittleEndian<quint32>(image.data() + CompressionAt);
    const quint32 coloursUsed = qFromLittleEndian<quint32>(image.data() + ColoursUsedAt);
    if (width < 1 || width > 256 || storedHeight < 2 || storedHeight > 512 || compression != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    layout.width = width;
    layout.height = storedHeight / 2;
    layout.bits = bits;
    const qint64 tableSize = bits <= 8 ? (qint64(1) << bits) : 0;
    // A count of 0 or one beyond the table's full size means the full table; 24 and 32 bits have a
    // table size of 0 and so no colours.
    layout.colours = coloursUsed > 0 && coloursUsed < tableSize ? coloursUsed : tableSize;
    layout.pixelsAt = HeaderSize + 4 * layout.colours;
    layout.maskAt = layout.pixelsAt + Stride(width, bits) * layout.height;
    layout.end = layout.maskAt + Stride(width, 1) * layout.height;
    return layout.end <= image.size();
}

int PaletteIndex(const uchar* row, int x, int bits)
{
    const int bit = x * bits;
    // The leftmost pixel sits in the highest bits: at 4 bits, x = 1 starts at bit 4, is shifted by
    // 0 and yields the low half of the first byte.
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
}

}  // namespace

QImage DecodeIconImage(QByteArrayView image)
{
    Layout layout;
    if (!ReadLayout(image, layout))
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(image.data());
    QList<QRgb> table;
    for (qint64 i = 0; i < layout.colours; ++i) {
        const uchar* entry = bytes + HeaderSize + 4 * i;
        // Entries are stored blue, green, red and a fourth byte that is skipped.
        table << qRgb(entry[2], entry[1], entry[0]);
    }
    // A 32-bit image whose alpha bytes are all 0 would come out invisible, so it counts as having
    // no alpha and the mask decides.
    bool anyAlpha = false;
    if (layout.bits == 32) {
        for (qint64 at = layout.pixelsAt + 3; at < layout.maskAt && !anyAlpha; at += 4)
            anyAlpha = bytes[at] != 0;
    }
    QImage icon(layout.width, layout.height, QImage::Format_ARGB32);
    const qint64 stride = Stride(layout.width, layout.bits);
    const qint64 maskStride = Stride(layout.width, 1);
    for (int y = 0; y < layout.height; ++y) {
        // Rows are stored bottom up.
        const uchar* row = bytes + layout.pixelsAt + stride * (layout.height - 1 - y);
        const uchar* maskRow = bytes + layout.maskAt + maskStride * (layout.height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(icon.scanLine(y));
        for (int x = 0; x < layout.width; ++x) {
            QRgb colour;
            if (layout.bits <= 8) {
                const int index = PaletteIndex(row, x, layout.bits);
                // A shortened table may not cover each index the pixels can hold; those beyond it
                // become black.
                colour = index < table.size() ? table[index] : qRgb(0, 0, 0);
            } else {
                const uchar* pixel = row + x * (layout.bits / 8);
                colour = qRgba(pixel[2], pixel[1], pixel[0], anyAlpha ? pixel[3] : 255);
            }
            const bool masked = (maskRow[x / 8] >> (7 - x % 8)) & 1;
            out[x] = masked && !anyAlpha ? qRgba(0, 0, 0, 0) : colour;
        }
    }
    return icon;
}

}  // namespace pw::viewer
