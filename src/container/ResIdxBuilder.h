// TResIdxBuilder and TResEntry: the container index: an ordered list of named
// entries, stored compressed at the end of its host. See docs/FORMATS.md,
// "Container".
#pragma once

#include "format/Container.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace pw {

class HostStream;

inline constexpr qsizetype ResEntrySize = container::EntryRecordSize;

// One entry of the index: a named run of bytes at an absolute host offset,
// with optional extra data. In the index image it is 272 bytes, followed by
// its extra data when it has any.
struct TResEntry {
    QString Name;  // at most 255 bytes of UTF-8
    qint32 Offset = 0;  // absolute position of the payload in the host
    qint32 Size = 0;  // payload length; 0 also stands for "no such entry"
    QByteArray ExtraData;  // empty when the entry has none
};

// Which entries a look-up considers. Packed files carry extra data and
// settings entries none, so a page named "splash" and the "Splash" picture
// can both be found.
enum class EntryFilter { Any, WithoutExtraData, WithExtraData };

class TResIdxBuilder {
public:
    const QList<TResEntry>& Entries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.isEmpty(); }

    // Appends an entry as given; names need not be unique.
    void Add(TResEntry entry);

    // The first entry, in list order, whose name equals `name` without regard
    // to letter case and that passes `filter`; an all-zero entry when none does.
    TResEntry FindEntry(const QString& name, EntryFilter filter = EntryFilter::Any) const;
    // The list position of that entry; -1 when none passes.
    qsizetype FindPosition(const QString& name, EntryFilter filter = EntryFilter::Any) const;

    // Appends the compressed index image and its size word N to the host and
    // answers N. Throws Error when the host cannot be written or would pass
    // 2 GiB.
    qint32 WriteIndex(HostStream& host) const;

    // Replaces the list by the index block of `blockSize` bytes that ends 4
    // bytes before the host's end. Throws Error for anything that is not a
    // well-formed index image; the list is then empty.
    void ReadIndex(HostStream& host, qint32 blockSize);

private:
    static QByteArray IndexImage(const QList<TResEntry>& entries);
    static QList<TResEntry> ParseIndexImage(const QByteArray& image);

    QList<TResEntry> m_entries;
    QHash<QString, QList<qsizetype>> m_indicesByLowerName;  // in list order
};

}  // namespace pw
