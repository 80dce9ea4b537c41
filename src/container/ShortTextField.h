// The 256-byte short text field over Qt strings: a length byte and up to
// 255 bytes of UTF-8.
#pragma once

#include "format/ShortText.h"

#include <QByteArray>
#include <QString>

namespace pw {

inline constexpr qsizetype ShortTextSize = shorttext::FieldSize;
inline constexpr qsizetype ShortTextMaxLength = shorttext::MaxLength;

// The UTF-8 bytes of `text`, cut to at most `maxBytes` without splitting a
// character.
QByteArray Utf8Prefix(const QString& text, qsizetype maxBytes);

// Writes `text` into the 256 bytes at `field`: length byte, at most 255 bytes
// of UTF-8, zeros after them.
void WriteShortText(char* field, const QString& text);

// Throws Error when `path` is longer than a short text holds: the record
// would keep a cut path that names another folder or file.
void CheckRecordablePath(const QString& path);

// Reads the short text at `field` (256 bytes readable). Bytes that are not
// UTF-8 become replacement characters.
QString ReadShortText(const char* field);

}  // namespace pw
