// The index list and its compressed image.
#include "container/ResIdxBuilder.h"

#include "Error.h"
#include "container/HostStream.h"
#include "container/StreamCodec.h"
#include "format/Container.h"

namespace pw {

namespace {

// Keeps the container index as an ordered list, beside a table from lower-case names to list
// positions. Both grow together, and look-ups go through the table. For storage the entries are
// joined into one image, compressed and appended to the host, followed by the block's length.
// Reading reverses this and adds the entries one by one, which rebuilds the table.
QString LowerName(const QString& name)
{
    return name.toLower();
}

ByteSpan Bytes(const QByteArray& array)
{
    return {reinterpret_cast<const std::uint8_t*>(array.constData()), std::size_t(array.size())};
}

}  // namespace

void TResIdxBuilder::Add(TResEntry entry)
{
    // Must precede the append, as the present size is the position the entry will get. Names
    // differing only in case share a key: "A" at 0 and "a" at 2 give positions 0, 2.
    m_indicesByLowerName[LowerName(entry.Name)].append(m_entries.size());
    m_entries.append(std::move(entry));
}

TResEntry TResIdxBuilder::FindEntry(const QString& name, EntryFilter filter) const
{
    const qsizetype position = FindPosition(name, filter);
    return position < 0 ? TResEntry() : m_entries.at(position);
}

qsizetype TResIdxBuilder::FindPosition(const QString& name, EntryFilter filter) const
{
    // Positions were added in rising order, so the first that passes is also the first in the
    // list.
    for (qsizetype index : m_indicesByLowerName.value(LowerName(name))) {
        const TResEntry& entry = m_entries.at(index);
        // Without Any, two truth values are compared: under WithExtraData, an entry that has extra
        // data gives false == false and passes.
        if (filter == EntryFilter::Any || entry.ExtraData.isEmpty() == (filter == EntryFilter::WithoutExtraData))
            return index;
    }
    return -1;
}

QByteArray TResIdxBuilder::IndexImage(const QList<TResEntry>& entries)
{
    ByteVector image;
    for (const TResEntry& entry : entries)
        container::AppendEntryRecord(image, entry.Name.toStdString(), entry.Offset, entry.Size, Bytes(entry.ExtraData));
    return QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
}

QList<TResEntry> TResIdxBuilder::ParseIndexImage(const QByteArray& image)
{
    QList<TResEntry> entries;
    for (container::IndexEntry& stored :
         FormatErrorsAsError([&] { return container::ParseIndexImage(Bytes(image)); })) {
        const QByteArray extra(reinterpret_cast<const char*>(stored.extraData.data()),
                               qsizetype(stored.extraData.size()));
        entries.append({QString::fromStdString(stored.name), stored.offset, stored.size, extra});
    }
    return entries;
}

qint32 TResIdxBuilder::WriteIndex(HostStream& host) const
{
    const QByteArray block = CompressStream(IndexImage(m_entries), LevelSmallest);
    // The size is checked before either append, so a refusal leaves the host as it was.
    if (host.Size() + block.size() + qint64(container::SizeWordSize) > container::MaxHostSize)
        throw Error(QStringLiteral("The container would pass the limit of %1 bytes").arg(container::MaxHostSize));
    const qint32 blockSize = qint32(block.size());
    std::uint8_t sizeWord[container::SizeWordSize];
    StoreLittleEndian(sizeWord, blockSize);
    host.Append(block);
    host.Append(QByteArrayView(sizeWord, container::SizeWordSize));
    return blockSize;
}

void TResIdxBuilder::ReadIndex(HostStream& host, qint32 blockSize)
{
    // Cleared before anything can throw, so a failed read leaves no entries of an earlier index.
    m_entries.clear();
    m_indicesByLowerName.clear();
    const qint64 blockStart = FormatErrorsAsError([&] { return container::IndexBlockStart(host.Size(), blockSize); });
    QByteArray image;
    try {
        image = DecompressStream(host.Read(blockStart, blockSize));
    } catch (const Error& error) {
        throw Error(QStringLiteral("the index block at offset %1 (%2 bytes) is damaged: %3")
                        .arg(blockStart)
                        .arg(blockSize)
                        .arg(error.message()));
    }
    // The whole image is parsed before the first Add, so a malformed one adds nothing.
    for (TResEntry& entry : ParseIndexImage(image))
        Add(std::move(entry));
}

}  // namespace pw
