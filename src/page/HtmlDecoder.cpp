// Page decoding: byte-order marks, the charset declaration, UTF-7 and UTF-8.
#include "page/HtmlDecoder.h"

#include "Error.h"
#include "page/CharsetDecoder.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUtf8StringView>
#include <QtEndian>
#include <algorithm>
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
bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

// A name ends at the first character no charset name holds.
QStringView UpToDelimiter(QStringView value)
{
    const auto end = std::find_if(value.begin(), value.end(), [](QChar c) {
        return IsBlankOrControl(c) || c == u'"' || c == u'\'' || c == u';' || c == u'>' || c == u'/' || c == u',';
    });
    return value.first(end - value.begin());
}

struct Declaration {
    std::optional<QString> Name;  // nothing when there is none
    qsizetype End = 0;  // where the name ended: at a character that ends it, or at the end of the text
};

// The first charset declaration: the value after "charset=" up to the next
// quote, or, where the value itself stands in quotes (<meta charset="gbk">),
// the quoted value; either cut where a blank, ';', '>' or the like ends the
// name.
Declaration FindDeclaration(QByteArrayView bytes)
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
    const QString text = QString::fromLatin1(bytes);
    const QRegularExpressionMatch match = pattern.match(text, 0, QRegularExpression::NormalMatch,
                                                        QRegularExpression::DontCheckSubjectStringMatchOption);
    if (!match.hasMatch())
        return {};
    const QStringView declaration = match.capturedView(0);
    QStringView value = declaration.sliced(declaration.indexOf(u'=') + 1);
    while (!value.isEmpty() && IsBlankOrControl(value.front()))
        value = value.sliced(1);
    const bool quotedValue = value.size() == 1;  // nothing but the quote that ended the match
    if (!quotedValue)
        return {UpToDelimiter(value).toString(), match.capturedEnd(0)};
    const QStringView name = UpToDelimiter(QStringView(text).sliced(match.capturedEnd(0)));
    return {name.toString(), match.capturedEnd(0) + name.size()};
}

// The name of the first charset declaration, or nothing when there is none.
// A declaration found and ended in the first few kilobytes is the first in
// the whole text as well: an earlier "charset=" would have matched up to the
// same quote or an earlier one. Most pages declare their charset there.
std::optional<QString> DeclaredCharset(QByteArrayView bytes)
{
    constexpr qsizetype Head = 4096;
    if (bytes.size() > Head) {
        Declaration head = FindDeclaration(bytes.first(Head));
        if (head.Name && head.End < Head)
            return std::move(head.Name);
    }
    return FindDeclaration(bytes).Name;
}

// A page whose declaration reads as ASCII cannot be in UTF-16 or UTF-32,
// whatever it says; such pages are UTF-8.
bool IsWideUnicode(const QString& charset)
{
    return charset.startsWith(u"UTF-16", Qt::CaseInsensitive) || charset.startsWith(u"UTF-32", Qt::CaseInsensitive);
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

[[noreturn]] void ThrowInvalidUtf7()
{
    throw Error(QStringLiteral("Invalid UTF7"));
}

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

std::optional<QString> StrictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? std::nullopt : std::optional<QString>(std::move(text));
}

struct DecodedPage {
    QString text;
    QByteArray charset;  // the web name of what `text` was decoded from; empty for UTF-7
};

// Bytes without a usable declaration: UTF-8 when they are, else what the
// charset detector finds, else UTF-8 with replacement characters.
DecodedPage DecodeUndeclared(QByteArrayView bytes)
{
    if (std::optional<QString> text = StrictUtf8(bytes))
        return {std::move(*text), "UTF-8"};
    const TCharsetDecoder detected(DetectCharset(bytes));
    if (!detected.Charset().isEmpty() && detected.CodePage() != CodePageUtf8 && !IsWideUnicode(detected.Charset()))
        return {detected.ToUnicode(bytes), detected.Charset().toLatin1()};
    return {QString::fromUtf8(bytes), "UTF-8"};
}

bool IsUtf8(QByteArrayView bytes)
{
    return QUtf8StringView(bytes).isValidUtf8();
}

// Whether Decode reads valid UTF-8 bytes declaring charset `name` (empty for
// none) as UTF-8: UTF-7 first, then UTF-8 declared, then no declaration ICU
// knows. The last name's answer is kept per thread: looking a name up costs
// as much as checking a page's bytes, and the pages of a site share one.
bool ReadsAsUtf8(const QString& name)
{
    static thread_local std::optional<std::pair<QString, bool>> last;
    if (!last || last->first != name) {
        const TCharsetDecoder declared(name);
        last.emplace(name, declared.CodePage() != CodePageUtf7
                               && (declared.CodePage() == CodePageUtf8 || IsWideUnicode(declared.Charset())
                                   || declared.Charset().isEmpty()));
    }
    return last->second;
}

DecodedPage Decode(QByteArrayView page)
{
    if (page.startsWith("\xFF\xFE"))
        return {Utf16UpToZero(page.sliced(2), QSysInfo::LittleEndian), "UTF-16LE"};
    if (page.startsWith("\xFE\xFF"))
        return {Utf16UpToZero(page.sliced(2), QSysInfo::BigEndian), "UTF-16BE"};

    const qsizetype zero = page.indexOf('\0');
    const QByteArrayView bytes = zero < 0 ? page : page.first(zero);
    const std::optional<QString> name = DeclaredCharset(bytes);
    const TCharsetDecoder declared(name.value_or(QString()));
    if (declared.CodePage() == CodePageUtf7)
        return {DecodeUtf7(bytes), {}};
    // Declared UTF-8 that is not gives the empty text, so the page has no title.
    if (declared.CodePage() == CodePageUtf8 || IsWideUnicode(declared.Charset()))
        return {StrictUtf8(bytes).value_or(QString()), "UTF-8"};
    if (declared.Charset().isEmpty())
        return DecodeUndeclared(bytes);
    return {declared.ToUnicode(bytes), declared.Charset().toLatin1()};
}

}  // namespace

QString DecodeHtmlStream(QByteArrayView page)
{
    return Decode(page).text;
}

std::optional<QByteArrayView> Utf8PageText(QByteArrayView page)
{
    if (page.startsWith("\xFF\xFE") || page.startsWith("\xFE\xFF"))
        return std::nullopt;
    const qsizetype zero = page.indexOf('\0');
    QByteArrayView bytes = zero < 0 ? page : page.first(zero);
    if (!ReadsAsUtf8(DeclaredCharset(bytes).value_or(QString())) || !IsUtf8(bytes))
        return std::nullopt;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);  // the decoder drops a leading byte-order mark
    return bytes;
}

QString DecodePage(QByteArrayView page)
{
    try {
        return Decode(page).text;
    } catch (const Error&) {
        // Bytes that claim UTF-7 and are not: read them as UTF-8.
        return QString::fromUtf8(page);
    }
}

QByteArray PageCharset(QByteArrayView page)
{
    try {
        return Decode(page).charset;
    } catch (const Error&) {
        return "UTF-8";  // as DecodePage reads it
    }
}

}  // namespace pw
