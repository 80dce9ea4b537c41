// Book and project reading.
#include "container/BookReader.h"

#include "Error.h"
#include "container/BookSearchIndex.h"
#include "container/EntryNameStrings.h"
#include "container/HostStream.h"
#include "container/StreamCodec.h"
#include "format/SearchIndexParts.h"

#include <QtEndian>

namespace pw {

namespace {

// Opens a book or project file and turns its stored entries back into plain bytes. The constructor
// loads the index through m_access, which the reading methods then share together with the file
// path and the key. ReadPackedFile and ReadRecord fetch a payload with ReadStored and pass it to
// Decode, which deciphers and then decompresses it; ReadSplash and ReadSearchIndex build on
// ReadRecord. PlainSize takes a shortcut past that path, and Signature reads its two entries
// without deciphering them.
std::unique_ptr<HostStream> OpenHost(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open %1: %2").arg(file.fileName(), file.errorString()));
    return std::make_unique<FileHost>(file);
}

}  // namespace

// The initialisers depend on the order in which the header declares the members: OpenHost needs
// m_file, and m_access needs the host that m_host owns. Reordering those declarations would use a
// member before it is built.
BookReader::BookReader(const QString& path, QByteArray bookKey)
    : m_path(path), m_bookKey(std::move(bookKey)), m_file(path), m_host(OpenHost(m_file)), m_access(*m_host)
{
    if (m_access.LoadIndex() == 0)
        throw DamageError(
            QStringLiteral("%1 is not a Pagewright book or project: %2").arg(path, m_access.LoadFailure()));
}

// Damage is rethrown with the path in front, since the message from below need not say which file
// it is about. Other errors pass through unchanged.
TeBookSet2 BookReader::Settings()
{
    TeBookSet2 settings;
    try {
        settings.LoadFromIndex(m_access);
    } catch (const DamageError& damage) {
        throw DamageError(QStringLiteral("%1: %2").arg(m_path, damage.message()));
    }
    return settings;
}

QByteArray BookReader::Decode(const QByteArray& payload, const QString& entryName) const
{
    const auto damaged = [&](const QString& reason) {
        return DamageError(QStringLiteral("%1: entry %2 is damaged: %3").arg(m_path, entryName, reason));
    };
    QByteArray compressed;
    // The order undoes the packing: the cipher is the outer layer, so decompression can start only
    // after the padding of the last block has been cut off by the stored length.
    if (!DecipherStream(payload, compressed, m_bookKey))
        throw damaged(QStringLiteral("the enciphered data is not whole cipher blocks followed by their length"));
    try {
        return DecompressStream(compressed);
    } catch (const Error& error) {
        throw damaged(error.message());
    }
}

std::optional<QByteArray> BookReader::ReadStored(const QString& entryName, EntryFilter filter)
{
    try {
        return m_access.ReadEntry(entryName, nullptr, filter);
    } catch (const DamageError& damage) {
        throw DamageError(QStringLiteral("%1: %2").arg(m_path, damage.message()));
    }
}

// The filter limits the lookup to entries with extra data, so a record such as the splash is not
// found here under its name. Unlike ReadRecord, a missing entry is an error.
QByteArray BookReader::ReadPackedFile(const QString& entryName)
{
    const std::optional<QByteArray> payload = ReadStored(entryName, EntryFilter::WithExtraData);
    if (!payload)
        throw Error(QStringLiteral("%1 holds no file \"%2\"").arg(m_path, entryName));
    return Decode(*payload, entryName);
}

// The plain size is the last four bytes of the compressed image, so a small image is cut from the
// entry's end and deciphered alone. This works because a cipher block deciphers without the ones
// before it.
qint64 BookReader::PlainSize(const TResEntry& entry)
{
    constexpr qint64 Word = 4, Block = 8;
    const auto damaged = [&] {
        return Error(QStringLiteral("The entry \"%1\" of %2 is damaged").arg(entry.Name, m_path));
    };
    // The smallest entry is one block and the length word, 12 bytes. The sum is made in 64 bits so
    // that a large offset cannot wrap past the check.
    if (entry.Size < Block + Word || qint64(entry.Offset) + entry.Size > m_host->Size())
        throw damaged();
    const qint64 blocksLength = entry.Size - Word;
    const qint32 compressedLength = qFromLittleEndian<qint32>(
        m_host->Read(entry.Offset + blocksLength, Word).constData());
    if (compressedLength < Word || compressedLength > blocksLength || blocksLength % Block != 0)
        throw damaged();
    // The deciphered blocks from the one holding the word's first byte.
    const qint64 first = (compressedLength - Word) / Block * Block;
    // With a compressed length of 18, the size word lies in bytes 14 to 17, so first is 8 and end
    // is 24: two blocks. With 21 it lies in 17 to 20, and the block from 16 to 24 is enough.
    const qint64 end = (compressedLength + Block - 1) / Block * Block;
    QByteArray image = m_host->Read(entry.Offset + first, end - first);
    image.append(Word, '\0');
    // DecipherStream expects a length after the blocks; giving the full length of the cut keeps
    // all its bytes.
    qToLittleEndian(qint32(end - first), image.data() + (end - first));
    QByteArray plain;
    if (!DecipherStream(image, plain, m_bookKey))
        throw damaged();
    const qint32 size = qFromLittleEndian<qint32>(plain.constData() + (compressedLength - Word - first));
    if (size < 0)
        throw damaged();
    return size;
}

std::optional<QByteArray> BookReader::ReadRecord(const QString& entryName)
{
    const std::optional<QByteArray> payload = ReadStored(entryName, EntryFilter::WithoutExtraData);
    if (!payload)
        return std::nullopt;
    return Decode(*payload, entryName);
}

signature::SignatureState BookReader::Signature()
{
    std::optional<ByteVector> stored[2];
    const std::string_view names[2] = {entry::BookDigest, entry::BookSignature};
    try {
        // A missing entry leaves its slot empty and reaches CheckSignature as null, while a failed
        // read ends in the Failed verdict below.
        for (int i = 0; i < 2; ++i) {
            const std::optional<QByteArray> payload = m_access.ReadEntry(QString::fromLatin1(names[i]), nullptr,
                                                                         EntryFilter::WithoutExtraData);
            if (payload)
                stored[i].emplace(payload->begin(), payload->end());
        }
    } catch (const Error& error) {
        signature::SignatureState state;
        state.verdict = signature::Verdict::Failed;
        state.problem = error.message().toStdString();
        return state;
    }
    return signature::CheckSignature(stored[0] ? &*stored[0] : nullptr, stored[1] ? &*stored[1] : nullptr);
}

std::optional<QByteArray> BookReader::ReadSplash()
{
    return ReadRecord(EntrySplash);
}

std::optional<std::vector<std::uint8_t>> BookReader::ReadSearchIndex()
{
    std::vector<std::vector<std::uint8_t>> parts;
    // Parts are numbered from 0 and the count so far names the next one, so the first missing
    // number ends the list.
    while (const std::optional<QByteArray> part = ReadRecord(QString::fromStdString(SearchIndexPartName(parts.size()))))
        parts.emplace_back(part->begin(), part->end());
    if (parts.empty())
        return std::nullopt;
    std::vector<std::uint8_t> joined;
    std::string error;
    if (!JoinSearchIndexParts(parts, joined, error))
        throw Error(QStringLiteral("%1: %2").arg(m_path, QString::fromStdString(error)));
    return joined;
}

}  // namespace pw
