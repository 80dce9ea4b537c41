// The picture module: ViewerIconImage for programs that load Qt Gui only
// when a picture is read (pwbook).
#include "picture/IconPictureModule.h"

#include "Error.h"
#include "picture/IconPicture.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT bool PagewrightViewerIconImage(const QString& path, QByteArray& image, QString& error)
{
    static_assert(std::is_same_v<decltype(&PagewrightViewerIconImage), pw::PictureModuleConvert>);
    try {
        image = pw::ViewerIconImage(path);
        return true;
    } catch (const pw::Error& failure) {
        error = failure.message();
        return false;
    }
}
