// The index list and its compressed image.
#include "container/ResIdxBuilder.h"

#include "Error.h"
#include "container/HostStream.h"
#include "container/ShortText.h"
#include "container/StreamCodec.h"

#include <QtEndian>
#include <limits>

namespace pw {

namespace {

// Field offsets of an entry record.
constexpr qsizetype NameField = 0;
constexpr qsizetype OffsetField = 256;
constexpr qsizetype SizeField = 260;
constexpr qsizetype ExtraSizeField = 264;
constexpr qsizetype ExtraMarkerField = 268;

constexpr qint32 ExtraMarker = 1;  // any nonzero value says "extra data follows"
constexpr qint64 MaxHostSize = std::numeric_limits<qint32>::max();

QString LowerName(const QString& name) { return name.toLower(); }

}  // namespace

void TResIdxBuilder::Add(TResEntry entry)
{
    m_indicesByLowerName[LowerName(entry.Name)].append(m_entries.size());
    m_entries.append(std::move(entry));
}

TResEntry TResIdxBuilder::FindEntry(const QString& name, EntryFilter filter) const
{
    for (qsizetype index : m_indicesByLowerName.value(LowerName(name))) {
        const TResEntry& entry = m_entries.at(index);
        if (filter == EntryFilter::Any || entry.ExtraData.isEmpty() == (filter == EntryFilter::WithoutExtraData))
            return entry;
    }
    return {};
}

QByteArray TResIdxBuilder::IndexImage(const QList<TResEntry>& entries)
{
    QByteArray image;
    for (const TResEntry& entry : entries) {
        char record[ResEntrySize] = {};
        WriteShortText(record + NameField, entry.Name);
        qToLittleEndian(entry.Offset, record + OffsetField);
        qToLittleEndian(entry.Size, record + SizeField);
        qToLittleEndian(qint32(entry.ExtraData.size()), record + ExtraSizeField);
        qToLittleEndian(entry.ExtraData.isEmpty() ? 0 : ExtraMarker, record + ExtraMarkerField);
        image.append(record, ResEntrySize);
        image.append(entry.ExtraData);
    }
    return image;
}

QList<TResEntry> TResIdxBuilder::ParseIndexImage(const QByteArray& image)
{
    QList<TResEntry> entries;
    qsizetype at = 0;
    while (at < image.size()) {
        if (image.size() - at < ResEntrySize)
            throw Error(QStringLiteral("Index entry %1 is cut short").arg(entries.size()));
        const char* record = image.constData() + at;
        TResEntry entry;
        entry.Name = ReadShortText(record + NameField);
        entry.Offset = qFromLittleEndian<qint32>(record + OffsetField);
        entry.Size = qFromLittleEndian<qint32>(record + SizeField);
        const qint32 extraSize = qFromLittleEndian<qint32>(record + ExtraSizeField);
        const bool hasExtra = qFromLittleEndian<qint32>(record + ExtraMarkerField) != 0;
        at += ResEntrySize;
        if (entry.Offset < 0 || entry.Size < 0 || extraSize < 0)
            throw Error(QStringLiteral("Index entry %1 has a negative field").arg(entries.size()));
        if (hasExtra) {
            if (extraSize > image.size() - at)
                throw Error(QStringLiteral("Index entry %1 claims extra data past the index").arg(entries.size()));
            entry.ExtraData = image.mid(at, extraSize);
            at += extraSize;
        }
        entries.append(std::move(entry));
    }
    return entries;
}

qint32 TResIdxBuilder::WriteIndex(HostStream& host) const
{
    const QByteArray block = CompressStream(IndexImage(m_entries), LevelSmallest);
    if (host.Size() + block.size() + 4 > MaxHostSize)
        throw Error(QStringLiteral("The container would pass the limit of %1 bytes").arg(MaxHostSize));
    const qint32 blockSize = qint32(block.size());
    char sizeWord[4];
    qToLittleEndian(blockSize, sizeWord);
    host.Append(block);
    host.Append(QByteArrayView(sizeWord, 4));
    return blockSize;
}

void TResIdxBuilder::ReadIndex(HostStream& host, qint32 blockSize)
{
    m_entries.clear();
    m_indicesByLowerName.clear();
    const qint64 blockStart = host.Size() - 4 - blockSize;
    if (blockSize < 4 || blockStart < 0)
        throw Error(QStringLiteral("the index size word at offset %1 (%2) does not fit the data of %3 bytes")
                        .arg(host.Size() - 4).arg(blockSize).arg(host.Size()));
    QByteArray image;
    try {
        image = DecompressStream(host.Read(blockStart, blockSize));
    } catch (const Error& error) {
        throw Error(QStringLiteral("the index block at offset %1 (%2 bytes) is damaged: %3")
                        .arg(blockStart).arg(blockSize).arg(error.message()));
    }
    for (TResEntry& entry : ParseIndexImage(image))
        Add(std::move(entry));
}

}  // namespace pw
