// Field access of the settings records.
#include "container/SettingsRecords.h"

#include "Error.h"
#include "container/ShortTextField.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace pw {

template <qsizetype N>
void FixedRecord<N>::Assign(QByteArrayView bytes, const QString& entryName)
{
    if (bytes.size() != N)
        throw Error(
            QStringLiteral("The entry \"%1\" holds %2 bytes instead of %3").arg(entryName).arg(bytes.size()).arg(N));
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
}

template <qsizetype N>
QString FixedRecord<N>::Text(qsizetype offset) const
{
    return ReadShortText(m_bytes.data() + offset);
}

template <qsizetype N>
void FixedRecord<N>::SetText(qsizetype offset, const QString& text)
{
    WriteShortText(m_bytes.data() + offset, text);
}

template <qsizetype N>
qint32 FixedRecord<N>::Int32(qsizetype offset) const
{
    return qFromLittleEndian<qint32>(m_bytes.data() + offset);
}

template <qsizetype N>
void FixedRecord<N>::SetInt32(qsizetype offset, qint32 value)
{
    qToLittleEndian(value, m_bytes.data() + offset);
}

template <qsizetype N>
double FixedRecord<N>::Double(qsizetype offset) const
{
    const quint64 bits = qFromLittleEndian<quint64>(m_bytes.data() + offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <qsizetype N>
void FixedRecord<N>::SetDouble(qsizetype offset, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, m_bytes.data() + offset);
}

template class FixedRecord<TSourceInfo::Size>;
template class FixedRecord<TAboutInfo::Size>;
template class FixedRecord<TViewerOption::Size>;
template class FixedRecord<TMenuOption::Size>;
template class FixedRecord<TGlobalInfo::Size>;

namespace {

constexpr qint64 MsecsPerDay = 24 * 60 * 60 * 1000;
const QDate DayZero(1899, 12, 30);

}  // namespace

double ToDays(const QDateTime& dateTime)
{
    const qint64 days = DayZero.daysTo(dateTime.date());
    return double(days) + double(dateTime.time().msecsSinceStartOfDay()) / MsecsPerDay;
}

QDateTime FromDays(double days)
{
    constexpr double FirstDay = -657434;  // 0100-01-01
    constexpr double LastDay = 2958466;  // 10000-01-01
    if (!(days >= FirstDay && days < LastDay))
        return {};
    // The time of day is wall-clock time: added as a QTime, not as elapsed
    // time, so that days with a clock change keep their hours.
    double whole = std::floor(days);
    qint64 msecs = std::llround((days - whole) * MsecsPerDay);
    if (msecs == MsecsPerDay) {
        whole += 1;
        msecs = 0;
    }
    return QDateTime(DayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

QString TAboutInfo::Misc() const
{
    constexpr qsizetype MiscOffset = settings::AboutInfo::Misc, MiscUnits = settings::AboutInfo::MiscUnits;
    QString text;
    for (qsizetype i = 0; i < MiscUnits; ++i) {
        const char16_t unit = qFromLittleEndian<quint16>(m_bytes.data() + MiscOffset + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

void TAboutInfo::SetMisc(const QString& v)
{
    constexpr qsizetype MiscOffset = settings::AboutInfo::Misc;
    qsizetype units = std::min(v.size(), MiscMaxUnits);
    if (units > 0 && units < v.size() && v.at(units - 1).isHighSurrogate())
        --units;  // never store half a character
    std::fill(m_bytes.begin() + MiscOffset, m_bytes.begin() + MiscOffset + 2 * settings::AboutInfo::MiscUnits, '\0');
    for (qsizetype i = 0; i < units; ++i)
        qToLittleEndian(quint16(v.at(i).unicode()), m_bytes.data() + MiscOffset + 2 * i);
}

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
    option.SetInt32(0, value);
    option.SetByte(settings::MenuOption::Always1, 1);
    return option;
}

TGlobalInfo::TGlobalInfo(double programVersion)
{
    SetDouble(settings::GlobalInfo::ProgramVersion, programVersion);
    SetByte(settings::GlobalInfo::Always1, 1);
}

}  // namespace pw
