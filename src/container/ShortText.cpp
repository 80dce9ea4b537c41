// Short text fields.
#include "container/ShortText.h"

#include "Error.h"

#include <algorithm>

namespace pw {

// Keeps a string in a fixed-size field as a length byte, UTF-8 bytes and zero fill. WriteShortText
// silently cuts a long text through Utf8Prefix, while CheckRecordablePath throws for a path that
// would be cut.
QByteArray Utf8Prefix(const QString& text, qsizetype maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = maxBytes;
    // Backs up while the first dropped byte continues a character: "aé" is 61 C3 A9, so a limit of
    // 2 moves the cut to 1 and keeps "a".
    while (cut > 0 && (quint8(bytes[cut]) & 0xC0) == 0x80)  // inside a character
        --cut;
    bytes.truncate(cut);
    return bytes;
}

void WriteShortText(char* field, const QString& text)
{
    const QByteArray bytes = Utf8Prefix(text, ShortTextMaxLength);
    std::fill_n(field, ShortTextSize, '\0');
    field[0] = char(quint8(bytes.size()));
    std::copy(bytes.cbegin(), bytes.cend(), field + 1);
}

QString ReadShortText(const char* field)
{
    return QString::fromUtf8(field + 1, quint8(field[0]));
}

void CheckRecordablePath(const QString& path)
{
    if (path.toUtf8().size() > ShortTextMaxLength)
        throw Error(QStringLiteral("%1 is too long: a book records paths of at most %2 bytes")
                        .arg(path)
                        .arg(ShortTextMaxLength));
}

}  // namespace pw
