// The container operations on a host.
#include "container/ResFileAccess.h"

#include "Error.h"
#include "container/HostStream.h"
#include "container/ShortText.h"

#include <QtEndian>

namespace pw {

namespace {

constexpr qint64 MaxHostSize = container::MaxHostSize;
constexpr qint64 SizeWordSize = container::SizeWordSize;

}  // namespace

qint32 TResFileAccess::LoadIndex() noexcept
{
    m_indexLoaded = true;
    m_loadFailure.clear();
    try {
        const qint64 hostSize = m_host.Size();
        if (hostSize < SizeWordSize)
            throw Error(QStringLiteral("%1 bytes hold no index size word").arg(hostSize));
        const qint32 blockSize = qFromLittleEndian<qint32>(
            m_host.Read(hostSize - SizeWordSize, SizeWordSize).constData());
        m_index.ReadIndex(m_host, blockSize);
        return blockSize;
    } catch (const Error& error) {
        m_loadFailure = error.message();
    } catch (...) {
        m_loadFailure = QStringLiteral("out of memory");
    }
    m_index = TResIdxBuilder();
    return 0;
}

std::optional<QByteArray> TResFileAccess::ReadEntry(const QString& name, QByteArray* extraData, EntryFilter filter)
{
    if (!m_indexLoaded && m_index.IsEmpty())
        LoadIndex();
    const TResEntry entry = m_index.FindEntry(name, filter);
    if (entry.Size == 0)
        return std::nullopt;
    if (qint64(entry.Offset) + entry.Size > m_host.Size())
        throw Error(QStringLiteral("The entry \"%1\" reaches past the end of the data").arg(entry.Name));
    if (extraData)
        *extraData = entry.ExtraData;
    return m_host.Read(entry.Offset, entry.Size);
}

void TResFileAccess::AddEntry(QByteArrayView payload, const QString& name, const QByteArray& extraData)
{
    const qint64 offset = m_host.Size();
    if (offset + payload.size() > MaxHostSize)
        throw Error(
            QStringLiteral("Adding \"%1\" would pass the container limit of %2 bytes").arg(name).arg(MaxHostSize));
    m_host.Append(payload);
    TResEntry entry;
    entry.Name = QString::fromUtf8(Utf8Prefix(name, ShortTextMaxLength));
    entry.Offset = qint32(offset);
    entry.Size = qint32(payload.size());
    entry.ExtraData = extraData;
    m_index.Add(std::move(entry));
}

void TResFileAccess::FlushIndex()
{
    m_index.WriteIndex(m_host);
}

void TResFileAccess::RemoveIndex()
{
    const qint32 blockSize = LoadIndex();
    if (blockSize == 0)
        throw Error(QStringLiteral("The data does not end with a readable container index"));
    m_host.Truncate(m_host.Size() - SizeWordSize - blockSize);
}

void TResFileAccess::AppendEntry(QByteArrayView payload, const QString& name, const QByteArray& extraData)
{
    RemoveIndex();
    AddEntry(payload, name, extraData);
    FlushIndex();
}

}  // namespace pw
