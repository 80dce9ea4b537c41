// Reading a book or a project file: its settings and its packed files.
#pragma once

#include "container/HostStream.h"
#include "container/ResFileAccess.h"
#include "container/SettingsImage.h"
#include "format/BookSignature.h"
#include "format/ContainerLayout.h"

#include <QFile>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pw {

// A book or project file opened for reading. Only the index is read on
// opening; payloads are read when asked for. Not thread-safe.
class BookReader {
public:
    // Opens `path` and reads its index. Throws Error when the file cannot be
    // opened or holds no container.
    BookReader(const QString& path, QByteArray bookKey);

    const QString& Path() const { return m_path; }
    const QByteArray& BookKey() const { return m_bookKey; }
    const QList<TResEntry>& Entries() const { return m_access.Index().Entries(); }
    // Packed files carry extra data of their own size, with the search mark.
    static bool IsPackedFile(const TResEntry& entry) { return entry.ExtraData.size() == container::PackedExtraSize; }
    static bool IsSearched(const TResEntry& entry)
    {
        return IsPackedFile(entry) && entry.ExtraData[container::SearchMarkByte] != 0;
    }

    // The settings records and trees. Throws Error for a damaged image,
    // DamageError for bytes that differ from the book digest.
    TeBookSet2 Settings();

    // The plain bytes of the packed file `entryName` (any letter case).
    // Throws Error when there is no such packed file, DamageError (naming
    // the entry) when it does not decode or differs from the book digest.
    QByteArray ReadPackedFile(const QString& entryName);

    // The plain size of a packed file, read from the length word of its
    // compressed image without inflating it: only the cipher block or two
    // that hold that word are deciphered. Throws Error for a damaged entry.
    qint64 PlainSize(const TResEntry& entry);

    // The splash picture (a BMP image), when the book has one. Throws Error
    // when it does not decode.
    std::optional<QByteArray> ReadSplash();

    // The plain bytes of the stored search index, its parts joined, when
    // the book has one. Throws Error when a part does not decode.
    std::optional<std::vector<std::uint8_t>> ReadSearchIndex();

    // Who signed the book, checked against its digest. Never throws.
    signature::SignatureState Signature();

    // The plain bytes of an entry without extra data stored as packed files
    // are (the splash, the search index's entries); none when missing.
    // Throws Error when it does not decode.
    std::optional<QByteArray> ReadRecord(const QString& entryName);

private:
    QByteArray Decode(const QByteArray& payload, const QString& entryName) const;
    // The stored bytes of an entry, checked against the book digest.
    std::optional<QByteArray> ReadStored(const QString& entryName, EntryFilter filter);

    QString m_path;
    QByteArray m_bookKey;
    QFile m_file;
    std::unique_ptr<HostStream> m_host;
    TResFileAccess m_access;
};

}  // namespace pw
