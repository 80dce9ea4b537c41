// Names of the container entries that are not packed files, as Qt strings.
#pragma once

#include "format/EntryNames.h"

#include <QString>

namespace pw {

// Turns the entry name constants of format/EntryNames.h into QStrings, so that Qt code looks up
// entries by the same spelling as the code without Qt. As inline variables they are one object
// each across the whole program. They are built during static initialisation, so static objects in
// other source files should not count on them being ready. The conversion takes one character per
// byte, so names must stay within Latin-1.
inline const QString EntrySourceInfo = QString::fromLatin1(entry::SourceInfo);
inline const QString EntrySourceTree = QString::fromLatin1(entry::SourceTree);
inline const QString EntryTocTree = QString::fromLatin1(entry::TocTree);
inline const QString EntryAboutInfo = QString::fromLatin1(entry::AboutInfo);
inline const QString EntryMenuOption = QString::fromLatin1(entry::MenuOption);
inline const QString EntryViewerOption = QString::fromLatin1(entry::ViewerOption);
inline const QString EntrySplash = QString::fromLatin1(entry::Splash);
inline const QString EntryGlobal = QString::fromLatin1(entry::Global);
inline const QString EntryViewer = QString::fromLatin1(entry::Viewer);
inline const QString EntryPlatform = QString::fromLatin1(entry::Platform);
inline const QString EntryProgramDigest = QString::fromLatin1(entry::ProgramDigest);
inline const QString EntryBookDigest = QString::fromLatin1(entry::BookDigest);
inline const QString EntryBookSignature = QString::fromLatin1(entry::BookSignature);
inline const QString EntryContentsOrder = QString::fromLatin1(entry::ContentsOrder);
inline const QString EntrySigningKey = QString::fromLatin1(entry::SigningKey);

}  // namespace pw
