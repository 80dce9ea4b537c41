// TAppInfo: names and values every part of the program shares: container
// entry names, the application information and the debug log's file name.
#pragma once

#include <QString>

namespace pw {

// The names of the settings entries are in container/EntryNameStrings.h.

// Largest icon file accepted for a book: one 32x32 icon in 256 colours.
inline constexpr qint64 MaxIconSize = 2238;

struct TAppInfo {
    QString Version;
    QString SiteName;
    QString HomePage;
    QString SupportMail;
    QString Company;
    QString Copyright;
    QString ProductName;
    QString UpdateUrl;  // the version text is appended to ask the update service
    QString RegistryKey;  // the per-user settings' home, ending in a backslash
    QString SettingsKey;  // RegistryKey followed by "Settings"
};

// The application information, built from the installation values on first
// use and never changed afterwards; safe to read from any thread.
const TAppInfo& AppInfo();

// File the debug log appends to: "log.txt" in the program's folder, or in the
// user's data folder for the program (created when needed) when the program's
// folder cannot be written. Chosen on the first call and kept for the run;
// needs the application object to exist by then.
QString LogFileName();

}  // namespace pw
