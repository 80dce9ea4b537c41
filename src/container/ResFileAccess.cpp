// The container operations on a host.
#include "container/ResFileAccess.h"

#include "Error.h"
#include "container/EntryNameStrings.h"
#include "container/HostStream.h"
#include "container/ShortTextField.h"

#include <QtEndian>

namespace pw {

namespace {

// Reads and writes named payloads in a container whose index block and size word close the host.
// Loading works backwards from that last word to the index, then compares the listed records with
// the book digest if there is one. Reading finds an entry by name and checks its payload before
// handing it out. Adding puts the payload at the host's end but lists it in memory only, so the
// index has to be written afterwards.
constexpr qint64 MaxHostSize = container::MaxHostSize;
constexpr qint64 SizeWordSize = container::SizeWordSize;

ByteSpan Bytes(const QByteArray& array)
{
    return {reinterpret_cast<const std::uint8_t*>(array.constData()), std::size_t(array.size())};
}

// The stored bytes of an entry that lies within the host.
QByteArray StoredBytes(HostStream& host, const TResEntry& entry)
{
    // Widened before adding, because two qint32 values can sum past their range: 2000000000 +
    // 2000000000 would overflow.
    if (qint64(entry.Offset) + entry.Size > host.Size())
        throw DamageError(QStringLiteral("entry %1 is damaged: it reaches past the end of the data").arg(entry.Name));
    return host.Read(entry.Offset, entry.Size);
}

}  // namespace

qint32 TResFileAccess::LoadIndex() noexcept
{
    // Set even if the load fails, so ReadEntry does not try again at each call on a host without a
    // container.
    m_indexLoaded = true;
    m_loadFailure.clear();
    m_digest = {};
    try {
        const qint64 hostSize = m_host.Size();
        if (hostSize < SizeWordSize)
            throw Error(QStringLiteral("%1 bytes hold no index size word").arg(hostSize));
        const qint32 blockSize = qFromLittleEndian<qint32>(
            m_host.Read(hostSize - SizeWordSize, SizeWordSize).constData());
        m_index.ReadIndex(m_host, blockSize);
        LoadDigest();
        return blockSize;
    } catch (const Error& error) {
        m_loadFailure = error.message();
    } catch (...) {
        m_loadFailure = QStringLiteral("out of memory");
    }
    // ReadIndex may have filled the list before LoadDigest threw, so it is emptied here to match
    // the answer 0.
    m_index = TResIdxBuilder();
    return 0;
}

// A book without a digest is read as before there was one.
void TResFileAccess::LoadDigest()
{
    // The digest's list position is also the number of entries before it, and those are the
    // records checked below: at position 5, entries 0 to 4.
    const qsizetype position = m_index.FindPosition(EntryBookDigest, EntryFilter::WithoutExtraData);
    if (position < 0 || m_index.Entries().at(position).Size == 0)
        return;
    std::string error;
    if (!m_digest.Load(Bytes(StoredBytes(m_host, m_index.Entries().at(position))), std::size_t(position), error))
        throw DamageError(QStringLiteral("the book digest is damaged: %1").arg(QString::fromStdString(error)));
    // No entry is renamed, emptied or given other extra data unseen.
    for (qsizetype i = 0; i < position; ++i) {
        const TResEntry& entry = m_index.Entries().at(i);
        if (!m_digest.CheckRecord(std::size_t(i), entry.Name.toStdString(), Bytes(entry.ExtraData), entry.Size, error))
            throw DamageError(QStringLiteral("entry %1 is damaged: %2").arg(entry.Name, QString::fromStdString(error)));
    }
}

std::optional<QByteArray> TResFileAccess::ReadEntry(const QString& name, QByteArray* extraData, EntryFilter filter)
{
    // Entries already listed by AddEntry keep the index from being loaded over them.
    if (!m_indexLoaded && m_index.IsEmpty())
        LoadIndex();
    const qsizetype position = m_index.FindPosition(name, filter);
    // The first match decides: if its size is 0 the answer is nothing, even when a later entry of
    // that name has a payload.
    if (position < 0 || m_index.Entries().at(position).Size == 0)
        return std::nullopt;
    const TResEntry& entry = m_index.Entries().at(position);
    QByteArray stored = StoredBytes(m_host, entry);
    std::string reason;
    if (!m_digest.CheckPayload(std::size_t(position), entry.Name.toStdString(), Bytes(stored), reason))
        throw DamageError(QStringLiteral("entry %1 is damaged: %2").arg(entry.Name, QString::fromStdString(reason)));
    if (extraData)
        *extraData = entry.ExtraData;
    return stored;
}

void TResFileAccess::AddEntry(QByteArrayView payload, const QString& name, const QByteArray& extraData)
{
    const qint64 offset = m_host.Size();
    // Tested before the host is touched, so a refused payload changes neither host nor list.
    if (offset + payload.size() > MaxHostSize)
        throw Error(
            QStringLiteral("Adding \"%1\" would pass the container limit of %2 bytes").arg(name).arg(MaxHostSize));
    m_host.Append(payload);
    TResEntry entry;
    // The limit counts UTF-8 bytes, not characters: 200 letters of two bytes each make 400 and are
    // cut.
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
    // The loaded list stays in memory for the next FlushIndex. With a host of 1000 bytes and a
    // block of 96, the cut leaves 1000 - 4 - 96 = 900.
    m_host.Truncate(m_host.Size() - SizeWordSize - blockSize);
}

void TResFileAccess::AppendEntry(QByteArrayView payload, const QString& name, const QByteArray& extraData)
{
    RemoveIndex();
    AddEntry(payload, name, extraData);
    FlushIndex();
}

}  // namespace pw
