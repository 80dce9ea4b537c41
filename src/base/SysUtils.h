// Small helpers for paths, text splitting, versions and GUIDs. All are
// stateless and safe to call from any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pw {

using ExplodeArray = QStringList;

struct KeyValue {
    QString name;
    QString value;
    bool operator==(const KeyValue&) const = default;
};
using SQLParserArray = QList<KeyValue>;

// The path with "/" appended when it names an existing folder and does not
// end in "/" already; any other path unchanged.
QString AddSlashIfDirectory(const QString& path);

// The user's temporary folder, ending in "/".
QString GetTempDir();

// Size of the file in bytes (64-bit). Throws Error when the file is missing,
// is not a regular file or cannot be opened for reading.
qint64 GetFileSize(const QString& path);

// Splits the text at every occurrence of the delimiter (letter case ignored)
// and at every line break (CR LF, CR or LF). Empty elements stay, except one
// after a final delimiter or line break; a NUL character ends the text. An
// empty delimiter splits at line breaks only.
ExplodeArray Explode(const QString& text, const QString& delimiter);

// Explodes the text and reads each element as name "=" value, both trimmed;
// an element without "=" gives an empty name and the element as value. A
// value starting with a quote loses its first and last characters.
SQLParserArray ParseKeyValues(const QString& text, const QString& delimiter);

// "True" or "False".
QString BoolToText(bool value);

// Reads a version text such as "2.1" as a number, whatever the user's
// locale. Throws Error for a text that is not a finite number.
double VersionToFloat(const QString& version);

// A new random GUID in registry form: lower case, braces, 38 characters.
QString NewGuidText();

// The lower-cased path of `fullPath` below the folder `root`, with
// backslashes as separators ("images\logo.gif"): the name a packed file gets.
// The root matches only at the start of the path and at a folder boundary; a
// path outside the root, or an empty root, gives the whole lower-cased path
// in that form. The disk is not consulted.
QString RelativePath(const QString& fullPath, const QString& root);

// The text with "\" appended unless it ends in one.
QString WithTrailingBackslash(const QString& text);

// The text without leading and trailing blanks and control characters.
QString TrimBlanks(const QString& text);

}  // namespace pw
