// Charset selection over ICU's alias table and conversion with its converters.
#include "page/CharsetDecoder.h"

#include "Error.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

namespace pw {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

struct DetectorCloser {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};
using DetectorPtr = std::unique_ptr<UCharsetDetector, DetectorCloser>;

// ICU reads labels of the GB2312 family as strict EUC-CN, while pages so
// labelled are written (and read by browsers and Windows) as GBK.
constexpr char IcuGb2312[] = "ibm-1383_P110-1999";
constexpr char IcuGbk[] = "windows-936-2000";

struct Selection {
    int codePage;
    QString charset;
    QByteArray converter;
};

ConverterPtr OpenConverter(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

// A "windows-N" alias gives the Windows code page; ICU's CCSID stands in
// where no such alias exists.
int CodePageOf(UConverter* converter, const char* canonical)
{
    UErrorCode status = U_ZERO_ERROR;
    const uint16_t aliases = ucnv_countAliases(canonical, &status);
    for (uint16_t i = 0; i < aliases && U_SUCCESS(status); ++i) {
        const QByteArrayView alias(ucnv_getAlias(canonical, i, &status));
        bool ok = false;
        const int number = alias.startsWith("windows-") ? alias.sliced(8).toInt(&ok) : 0;
        if (ok && number > 0)
            return number;
    }
    status = U_ZERO_ERROR;
    const int ccsid = ucnv_getCCSID(converter, &status);
    return U_SUCCESS(status) && ccsid > 0 ? ccsid : CodePageSystem;
}

QString WebNameOf(const char* canonical)
{
    for (const char* standard : {"MIME", "IANA"}) {
        UErrorCode status = U_ZERO_ERROR;
        if (const char* name = ucnv_getStandardName(canonical, standard, &status); U_SUCCESS(status) && name)
            return QString::fromLatin1(name);
    }
    return QString::fromLatin1(canonical);
}

// Printable ASCII no longer than ICU's longest name; anything else is unknown.
bool IsPlausibleName(const QString& name)
{
    if (name.isEmpty() || name.size() >= UCNV_MAX_CONVERTER_NAME_LENGTH)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

std::optional<Selection> LookUp(const QString& name)
{
    if (!IsPlausibleName(name))
        return std::nullopt;
    const QByteArray label = name.toLatin1();
    // Only names in the alias table count: ucnv_open would also take
    // option suffixes (",locale=...") and the empty name (the default).
    UErrorCode status = U_ZERO_ERROR;
    if (ucnv_countAliases(label.constData(), &status) == 0 || U_FAILURE(status))
        return std::nullopt;
    ConverterPtr converter = OpenConverter(label.constData());
    if (!converter)
        return std::nullopt;
    status = U_ZERO_ERROR;
    QByteArray canonical(ucnv_getName(converter.get(), &status));
    if (canonical == IcuGb2312) {
        converter = OpenConverter(IcuGbk);
        if (!converter)
            return std::nullopt;
        canonical = IcuGbk;
    }
    return Selection{CodePageOf(converter.get(), canonical.constData()), WebNameOf(canonical.constData()), canonical};
}

}  // namespace

TCharsetDecoder::TCharsetDecoder(const QString& charset)
{
    SetCharset(charset);
}

void TCharsetDecoder::SetCharset(const QString& name)
{
    if (name == m_charset)
        return;
    if (std::optional<Selection> selection = LookUp(name)) {
        m_codePage = selection->codePage;
        m_charset = selection->charset;
        m_converter = selection->converter;
    }
}

QString TCharsetDecoder::ToUnicode(QByteArrayView bytes) const
{
    if (m_converter.isEmpty())
        return QString::fromUtf8(bytes);
    if (bytes.isEmpty())
        return QString();
    ConverterPtr converter = OpenConverter(m_converter.constData());
    if (!converter)
        throw Error(QStringLiteral("Failed to create the Multilanguage class instance"));
    QString text;
    std::array<UChar, 4096> buffer;
    const char* source = bytes.data();
    const char* const end = source + bytes.size();
    UErrorCode status;
    do {
        status = U_ZERO_ERROR;
        UChar* target = buffer.data();
        ucnv_toUnicode(converter.get(), &target, buffer.data() + buffer.size(), &source, end, nullptr, true, &status);
        text.append(QStringView(buffer.data(), target - buffer.data()));
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    return text;
}

QString DetectCharset(QByteArrayView bytes)
{
    // The start of a page tells as much as the whole, sooner.
    constexpr qsizetype SampleBytes = 64 * 1024;
    UErrorCode status = U_ZERO_ERROR;
    DetectorPtr detector(ucsdet_open(&status));
    if (U_FAILURE(status) || bytes.isEmpty())
        return QString();
    ucsdet_enableInputFilter(detector.get(), true);
    ucsdet_setText(detector.get(), bytes.data(), int32_t(std::min(bytes.size(), SampleBytes)), &status);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
    const char* name = U_SUCCESS(status) && match ? ucsdet_getName(match, &status) : nullptr;
    return U_SUCCESS(status) && name ? QString::fromLatin1(name) : QString();
}

}  // namespace pw
