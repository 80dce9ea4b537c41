// Whether a compile converts the book's icon from a picture, and the
// conversion for programs that link no Qt Gui: pwbook loads the picture
// code (IconPicture.h, in the pagewright_picture module beside the
// program) only when a compile has a picture to convert.
#pragma once

#include "container/SettingsRecords.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace pw {

// Whether the compile copies the file's image byte for byte: an icon file
// of at most MaxIconSize bytes, the kind the viewer's image was made for.
bool IsViewerIconFile(const QString& path);

// Makes the viewer's icon image of a picture (ViewerIconImage's contract).
using IconConverter = std::function<QByteArray(const QString& path)>;

// The image a compile of these settings puts into the viewer: empty when
// the book has no icon of its own or its file is copied as it is, else the
// picture converted by `convert`. Throws Error as the converter does.
QByteArray IconImageFor(const TViewerOption& option, const IconConverter& convert);

// ViewerIconImage of the picture module beside the program, loaded at the
// first call. Throws Error when the module is missing or the picture cannot
// be read.
QByteArray ViewerIconImageOnDemand(const QString& path);

}  // namespace pw
