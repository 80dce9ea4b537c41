// The settings records as JSON, keys named as the record fields.
#pragma once

#include <QJsonObject>

namespace pw {

struct TeBookSet2;

// One object per record ("SourceInfo", "AboutInfo", "ViewerOption",
// "MenuOption"); date-times in ISO 8601; whether each tree is present; the
// system the book is for ("Platform": "linux" or "windows").
QJsonObject SettingsToJson(const TeBookSet2& settings);

}  // namespace pw
