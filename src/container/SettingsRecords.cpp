// Field access of the settings records.
#include "container/SettingsRecords.h"

#include "Error.h"
#include "container/ShortTextField.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace pw {

// Moves values between Qt types and a record's byte array, at the offsets the field descriptions
// give. Numbers and UTF-16 units are converted to and from little-endian, so the image does not
// depend on the host's byte order; short texts go through ReadShortText and WriteShortText. Assign
// checks the length before it copies, so a refused entry leaves the record as it was. ToDays and
// FromDays turn date-times into the stored day count and back.
template <qsizetype N>
void FixedRecord<N>::Assign(QByteArrayView bytes, const QString& entryName)
{
    if (bytes.size() != N)
        throw Error(
            QStringLiteral("The entry \"%1\" holds %2 bytes instead of %3").arg(entryName).arg(bytes.size()).arg(N));
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
}

template <qsizetype N>
QString FixedRecord<N>::Text(const Field& field) const
{
    return ReadShortText(m_bytes.data() + field.offset);
}

template <qsizetype N>
void FixedRecord<N>::SetText(const Field& field, const QString& text)
{
    WriteShortText(m_bytes.data() + field.offset, text);
}

template <qsizetype N>
qint32 FixedRecord<N>::Int32At(qsizetype offset) const
{
    return qFromLittleEndian<qint32>(m_bytes.data() + offset);
}

template <qsizetype N>
void FixedRecord<N>::SetInt32At(qsizetype offset, qint32 value)
{
    qToLittleEndian(value, m_bytes.data() + offset);
}

template <qsizetype N>
double FixedRecord<N>::DoubleAt(qsizetype offset) const
{
    // The byte order is converted on an integer of the same width; memcpy then carries the bits
    // into the double unchanged.
    const quint64 bits = qFromLittleEndian<quint64>(m_bytes.data() + offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <qsizetype N>
void FixedRecord<N>::SetDoubleAt(qsizetype offset, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, m_bytes.data() + offset);
}

namespace {

constexpr qint64 MsecsPerDay = 24 * 60 * 60 * 1000;
const QDate DayZero(1899, 12, 30);

}  // namespace

// 1900-01-01 18:00 is two days after day zero and gives 2.75. Before day zero the time is still
// added: 1899-12-28 18:00 is -2 + 0.75 = -1.25.
double ToDays(const QDateTime& dateTime)
{
    const qint64 days = DayZero.daysTo(dateTime.date());
    return double(days) + double(dateTime.time().msecsSinceStartOfDay()) / MsecsPerDay;
}

QDateTime FromDays(double days)
{
    constexpr double FirstDay = -657434;  // 0100-01-01
    constexpr double LastDay = 2958466;  // 10000-01-01
    // Written as a negated range test so that NaN, for which both comparisons are false, is turned
    // away too.
    if (!(days >= FirstDay && days < LastDay))
        return {};
    // The time of day is wall-clock time: added as a QTime, not as elapsed
    // time, so that days with a clock change keep their hours.
    double whole = std::floor(days);
    qint64 msecs = std::llround((days - whole) * MsecsPerDay);
    // A fraction just under 1 can round up to a full 86400000 ms, which is no valid QTime; it
    // becomes midnight of the next day.
    if (msecs == MsecsPerDay) {
        whole += 1;
        msecs = 0;
    }
    return QDateTime(DayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

template <qsizetype N>
QString FixedRecord<N>::Utf16Text(const Field& field) const
{
    QString text;
    for (std::size_t i = 0; i < field.units; ++i) {
        const char16_t unit = qFromLittleEndian<quint16>(m_bytes.data() + field.offset + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

template <qsizetype N>
void FixedRecord<N>::SetUtf16Text(const Field& field, const QString& text)
{
    const qsizetype longest = qsizetype(field.units) - 2;  // the terminator, a spare unit
    qsizetype units = std::min(text.size(), longest);
    // Only a cut text can end in half a pair. With a field of 10 units, 8 are kept; if the eighth
    // is a high surrogate, 7 are.
    if (units > 0 && units < text.size() && text.at(units - 1).isHighSurrogate())
        --units;  // never store half a character
    // Clearing the whole field first supplies the terminator and removes the rest of a longer
    // earlier text, which Bytes and operator== would otherwise still see.
    std::fill(m_bytes.begin() + field.offset, m_bytes.begin() + field.offset + 2 * field.units, '\0');
    for (qsizetype i = 0; i < units; ++i)
        qToLittleEndian(quint16(text.at(i).unicode()), m_bytes.data() + field.offset + 2 * i);
}

// The member templates are defined in this source file, so each record size needs its
// instantiation here, or users of that record fail to link.
template class FixedRecord<TSourceInfo::Size>;
template class FixedRecord<TAboutInfo::Size>;
template class FixedRecord<TViewerOption::Size>;
template class FixedRecord<TMenuOption::Size>;
template class FixedRecord<TGlobalInfo::Size>;

TViewerOption TViewerOption::NewProject()
{
    TViewerOption option;
    option.SetWinHeight(600);
    option.SetWinWidth(800);
    option.SetDefaultSize(true);
    option.SetDefaultPos(true);
    option.SetNoTitle(true);
    option.SetNoIcon(true);
    option.SetNoSplash(true);
    return option;
}

TMenuOption TMenuOption::FromValue(qint32 value)
{
    TMenuOption option;
    option.SetInt32At(0, value);
    // Must follow SetInt32At, which overwrites the 1 set by the constructor: 0x01000100 is kept as
    // 0x01000101.
    option.SetByteAt(settings::MenuOption::Always1, 1);
    return option;
}

TGlobalInfo::TGlobalInfo(double programVersion)
{
    SetDoubleAt(settings::GlobalInfo::ProgramVersion, programVersion);
    SetByteAt(settings::GlobalInfo::Always1, 1);
}

}  // namespace pw
