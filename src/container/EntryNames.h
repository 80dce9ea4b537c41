// Names of the container entries that are not packed files.
#pragma once

#include <QString>

namespace pw {

inline const QString EntrySourceInfo = QStringLiteral("SourceInfo");
inline const QString EntrySourceTree = QStringLiteral("SourceTree");
inline const QString EntryTocTree = QStringLiteral("TOCTree");
inline const QString EntryAboutInfo = QStringLiteral("AboutInfo");
inline const QString EntryMenuOption = QStringLiteral("MenuOption");
inline const QString EntryViewerOption = QStringLiteral("ViewerOption");
inline const QString EntrySplash = QStringLiteral("Splash");
inline const QString EntryGlobal = QStringLiteral("Global");

}  // namespace pw
