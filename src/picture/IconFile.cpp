// Deciding on the book's icon, and reaching the picture code on demand.
#include "picture/IconFile.h"

#include "Error.h"
#include "picture/IconPictureModule.h"
#include "app/AppConstants.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>

namespace pw {

bool IsViewerIconFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxIconSize)
        return false;
    return file.read(4) == QByteArray("\0\0\1\0", 4);  // an icon directory
}

QByteArray IconImageFor(const TViewerOption& option, const IconConverter& convert)
{
    if (option.NoIcon() || option.IconFile().isEmpty() || IsViewerIconFile(option.IconFile()))
        return {};
    return convert(option.IconFile());
}

QByteArray ViewerIconImageOnDemand(const QString& path)
{
    // Loaded once and kept: Qt Gui's plugins stay loaded with it.
    static QLibrary module(QCoreApplication::applicationDirPath() + u'/' + PictureModuleName);
    const auto convert = reinterpret_cast<PictureModuleConvert>(module.resolve(PictureModuleEntry));
    if (!convert)
        throw Error(QStringLiteral("The picture %1 cannot be converted: %2").arg(path, module.errorString()));
    QByteArray image;
    QString error;
    if (!convert(path, image, error))
        throw Error(error);
    return image;
}

}  // namespace pw
