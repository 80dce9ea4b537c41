// Short text fields as Qt strings.
#include "container/ShortTextField.h"

#include "Error.h"

namespace pw {

namespace {

// Adapts the shorttext routines, which work on plain bytes and string views, to Qt strings: text
// becomes UTF-8 on the way in and a QString on the way out.
std::uint8_t* Field(char* field)
{
    return reinterpret_cast<std::uint8_t*>(field);
}
const std::uint8_t* Field(const char* field)
{
    return reinterpret_cast<const std::uint8_t*>(field);
}

}  // namespace

QByteArray Utf8Prefix(const QString& text, qsizetype maxBytes)
{
    const QByteArray bytes = text.toUtf8();
    const std::string_view prefix = shorttext::Utf8Prefix({bytes.constData(), std::size_t(bytes.size())},
                                                          std::size_t(maxBytes));
    // The prefix is a view that owns nothing, so its length is used to copy the bytes out before
    // the local array goes away.
    return bytes.first(qsizetype(prefix.size()));
}

void WriteShortText(char* field, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    shorttext::Write(Field(field), {bytes.constData(), std::size_t(bytes.size())});
}

QString ReadShortText(const char* field)
{
    const std::string_view bytes = shorttext::Read(Field(field));
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

void CheckRecordablePath(const QString& path)
{
    // The limit counts UTF-8 bytes, not characters: 128 two-byte letters make 256 bytes and are
    // refused.
    if (path.toUtf8().size() > ShortTextMaxLength)
        throw Error(QStringLiteral("%1 is too long: a book records paths of at most %2 bytes")
                        .arg(path)
                        .arg(ShortTextMaxLength));
}

}  // namespace pw
