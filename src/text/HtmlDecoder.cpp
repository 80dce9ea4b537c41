// Page decoding: byte-order marks, the charset declaration, UTF-7 and UTF-8.
#include "text/HtmlDecoder.h"

#include "Error.h"
#include "text/CharsetDecoder.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>
#include <optional>

namespace pw {

namespace {

QString Utf16UpToZero(QByteArrayView data, QSysInfo::Endian order)
{
    QString text;
    text.reserve(data.size() / 2);
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t unit = order == QSysInfo::LittleEndian ? qFromLittleEndian<char16_t>(data.data() + i)
                                                              : qFromBigEndian<char16_t>(data.data() + i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

// Blanks and control characters, as trimmed from a declared name.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

// The name of the first charset declaration, or nothing when there is none.
// A declaration whose value itself stands in quotes yields the empty name.
std::optional<QString> DeclaredCharset(QByteArrayView bytes)
{
    // Lazy and dot-all: from "charset" and "=" to the nearest quote after it.
    // Written ".*" where a capture group "(.)*" would match the same text:
    // PCRE2 gives up on a repeated group after a few ten thousand characters.
    // Compiled once per thread: compiling it cost more than most matches.
    static thread_local const QRegularExpression pattern(QStringLiteral("charset[\\s]*=[\\s]*.*['\"]"),
                                                         QRegularExpression::CaseInsensitiveOption
                                                             | QRegularExpression::InvertedGreedinessOption
                                                             | QRegularExpression::DotMatchesEverythingOption);
    // Latin-1 text is valid UTF-16 by construction, so PCRE2's walk over the
    // whole page to check that is skipped.
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(bytes), 0, QRegularExpression::NormalMatch,
                                                        QRegularExpression::DontCheckSubjectStringMatchOption);
    if (!match.hasMatch())
        return std::nullopt;
    const QString declaration = match.captured(0);
    QStringView name = QStringView(declaration).sliced(declaration.indexOf(u'=') + 1);
    while (!name.isEmpty() && IsBlankOrControl(name.front()))
        name = name.sliced(1);
    while (!name.isEmpty() && IsBlankOrControl(name.back()))
        name.chop(1);
    name.chop(1);  // the quote that ended the match
    return name.toString();
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

[[noreturn]] void ThrowInvalidUtf7() { throw Error(QStringLiteral("Invalid UTF7")); }

// RFC 2152, lenient about which ASCII characters stand unencoded; strict
// about bytes above 127 and shifted runs that yield nothing or leave set bits.
QString DecodeUtf7(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const uchar c = uchar(bytes[i++]);
        if (c > 127)
            ThrowInvalidUtf7();
        if (c != '+') {
            text.append(QChar(c));
            continue;
        }
        if (i < bytes.size() && bytes[i] == '-') {
            text.append(u'+');
            ++i;
            continue;
        }
        quint32 bits = 0;
        int bitCount = 0;
        bool yielded = false;
        for (int value; i < bytes.size() && (value = Base64Value(bytes[i])) >= 0; ++i) {
            bits = bits << 6 | quint32(value);
            bitCount += 6;
            if (bitCount >= 16) {
                bitCount -= 16;
                text.append(QChar(char16_t(bits >> bitCount)));
                bits &= (1u << bitCount) - 1;
                yielded = true;
            }
        }
        if (!yielded || bits != 0)
            ThrowInvalidUtf7();
        if (i < bytes.size() && bytes[i] == '-')
            ++i;
    }
    return text;
}

QString DecodeUtf8OrEmpty(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

}  // namespace

QString DecodeHtmlStream(QByteArrayView page)
{
    if (page.startsWith("\xFF\xFE"))
        return Utf16UpToZero(page.sliced(2), QSysInfo::LittleEndian);
    if (page.startsWith("\xFE\xFF"))
        return Utf16UpToZero(page.sliced(2), QSysInfo::BigEndian);

    const qsizetype zero = page.indexOf('\0');
    const QByteArrayView bytes = zero < 0 ? page : page.first(zero);
    const std::optional<QString> name = DeclaredCharset(bytes);
    if (!name)
        return QString::fromUtf8(bytes);

    const TCharsetDecoder decoder(*name);
    switch (decoder.CodePage()) {
    case CodePageUtf7:
        return DecodeUtf7(bytes);
    case CodePageUtf8:
        return DecodeUtf8OrEmpty(bytes);
    default:
        return decoder.ToUnicode(bytes);
    }
}

}  // namespace pw
