// Converting a picture into the viewer's icon image with Qt Gui's image
// readers.
#include "picture/IconPicture.h"

#include "Error.h"
#include "app/AppConstants.h"
#include "compile/IconChange.h"

#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <algorithm>

namespace pw {

namespace {

constexpr int Side = 32;
constexpr int Colours = 256;
constexpr int MaskRowBytes = Side / 8;
constexpr quint32 HeaderSize = 40;  // biSize of a bitmap information header

// Whether `size` is nearer 32 x 32 than `best`: a larger picture scales down
// better than a smaller one scales up.
bool Nearer(QSize size, QSize best)
{
    const auto distance = [](QSize s) {
        const int side = std::max(s.width(), s.height());
        return side >= Side ? side - Side : 4 * (Side - side);
    };
    return distance(size) < distance(best);
}

// The picture, of an icon file with several sizes the one nearest 32 x 32;
// a drawing (SVG) is drawn at that size.
QImage ReadPicture(const QString& path)
{
    QImageReader reader(path);
    const int count = std::max(reader.imageCount(), 1);
    QImage best;
    QString failure;
    for (int image = 0; image < count; ++image) {
        if (image > 0 && !reader.jumpToImage(image))
            break;
        if (count == 1 && reader.size().isValid())
            reader.setScaledSize(reader.size().scaled(Side, Side, Qt::KeepAspectRatio));
        const QImage read = reader.read();
        if (read.isNull())
            failure = reader.errorString();
        else if (best.isNull() || Nearer(read.size(), best.size()))
            best = read;
    }
    if (best.isNull())
        throw Error(QStringLiteral("The picture %1 cannot be read: %2").arg(path, failure));
    return best;
}

// The picture drawn on a transparent 32 x 32 square, its aspect kept.
QImage SquarePicture(const QString& path)
{
    const QImage picture = ReadPicture(path);
    QImage square(Side, Side, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    const QImage fitted = picture.scaled(Side, Side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage((Side - fitted.width()) / 2, (Side - fitted.height()) / 2, fitted);
    return square;
}

void Put32(QByteArray& bytes, quint32 value)
{
    char word[4];
    qToLittleEndian(value, word);
    bytes.append(word, 4);
}

void Put16(QByteArray& bytes, quint16 value)
{
    char word[2];
    qToLittleEndian(value, word);
    bytes.append(word, 2);
}

QByteArray Header()
{
    QByteArray header;
    Put32(header, HeaderSize);
    Put32(header, Side);
    Put32(header, 2 * Side);  // the colour picture and the mask
    Put16(header, 1);  // planes
    Put16(header, 8);  // bits per pixel
    Put32(header, 0);  // not compressed
    Put32(header, Side * Side + Side * MaskRowBytes);
    for (int unused = 0; unused < 4; ++unused)  // resolution, colours used and important
        Put32(header, 0);
    return header;
}

}  // namespace

QByteArray ViewerIconImage(const QString& path)
{
    const QImage square = SquarePicture(path);
    const QImage indexed =
        square.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray image = Header();
    QList<QRgb> palette = indexed.colorTable();
    palette.resize(Colours, qRgb(0, 0, 0));
    for (QRgb colour : palette)
        Put32(image, colour & 0xffffff);  // blue, green, red, zero
    QByteArray mask;
    for (int y = Side - 1; y >= 0; --y) {
        image.append(reinterpret_cast<const char*>(indexed.constScanLine(y)), Side);
        for (int byte = 0; byte < MaskRowBytes; ++byte) {
            quint8 bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (qAlpha(square.pixel(byte * 8 + bit, y)) < 128)
                    bits |= quint8(0x80 >> bit);
            mask.append(char(bits));
        }
    }
    image += mask;
    Q_ASSERT(image.size() == TIconChange::IconImageSize);
    return image;
}

}  // namespace pw
