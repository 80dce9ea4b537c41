// Icon replacement by byte search.
#include "compile/IconChange.h"

#include "Error.h"

#include <QFile>

namespace pw {

namespace {

// One byte short of the image, as the program keeps its own first header byte.
constexpr qsizetype CopyLength = TIconChange::IconImageSize - 1;

}  // namespace

qint32 TIconChange::FindImageHeader(QByteArrayView bytes)
{
    return qint32(
        icon::FindImageHeader({reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())}));
}

bool TIconChange::ReplaceIcon(QByteArray& viewerImage, const QString& iconPath)
{
    m_headerOffset = FindImageHeader(viewerImage);
    QFile file(iconPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open the icon file %1: %2").arg(iconPath, file.errorString()));
    const QByteArray icon = file.readAll();
    // Tested after the read, so an unreadable icon file throws even when the program has no
    // header.
    if (m_headerOffset == 0)
        return false;
    // An icon without a header gives 0, so the whole file is passed on.
    return PutIconImage(viewerImage, icon.mid(FindImageHeader(icon)));
}

bool TIconChange::PutIconImage(QByteArray& viewerImage, const QByteArray& image)
{
    m_headerOffset = FindImageHeader(viewerImage);
    if (m_headerOffset == 0)
        return false;
    QByteArray copied = image.mid(1, CopyLength);
    // A 1000-byte image leaves 999 bytes here and gains 1216 zeros, so nothing of the old icon
    // remains.
    copied.append(CopyLength - copied.size(), '\0');
    const qsizetype at = m_headerOffset + 1;
    if (viewerImage.size() < at + CopyLength)
        viewerImage.resize(at + CopyLength);
    // Equal lengths keep everything behind the icon at its offset.
    viewerImage.replace(at, CopyLength, copied);
    return true;
}

}  // namespace pw
