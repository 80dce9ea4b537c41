// Icon replacement by byte search.
#include "compile/IconChange.h"

#include "Error.h"

#include <QFile>

namespace pw {

namespace {

constexpr qsizetype CopyLength = TIconChange::IconImageSize - 1;

}  // namespace

qint32 TIconChange::FindImageHeader(QByteArrayView bytes)
{
    return qint32(icon::FindImageHeader({reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())}));
}

bool TIconChange::ReplaceIcon(QByteArray& viewerImage, const QString& iconPath)
{
    m_headerOffset = FindImageHeader(viewerImage);
    QFile file(iconPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open the icon file %1: %2").arg(iconPath, file.errorString()));
    const QByteArray icon = file.readAll();
    if (m_headerOffset == 0)
        return false;
    const qsizetype iconHeader = FindImageHeader(icon);
    QByteArray image = icon.mid(iconHeader + 1, CopyLength);
    image.append(CopyLength - image.size(), '\0');
    const qsizetype at = m_headerOffset + 1;
    if (viewerImage.size() < at + CopyLength)
        viewerImage.resize(at + CopyLength);
    viewerImage.replace(at, CopyLength, image);
    return true;
}

}  // namespace pw
