// The entry of the picture module that pwbook loads on demand (IconFile.h):
// its file name beside the program and the one function it exports.
#pragma once

#include <QByteArray>
#include <QString>

namespace pw {

inline constexpr char PictureModuleName[] = "pagewright_picture";
inline constexpr char PictureModuleEntry[] = "PagewrightViewerIconImage";

// ViewerIconImage without an exception crossing the module's edge: true
// with the image, or false with the error's message.
using PictureModuleConvert = bool (*)(const QString& path, QByteArray& image, QString& error);

}  // namespace pw
