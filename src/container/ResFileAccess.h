// TResFileAccess: reading and writing the container at the end of one host.
#pragma once

#include "container/ResIdxBuilder.h"
#include "format/BookDigest.h"

#include <optional>

namespace pw {

// Operations on the container of one host, which it borrows. Not thread-safe:
// one access is used by one thread at a time.
class TResFileAccess {
public:
    explicit TResFileAccess(HostStream& host) : m_host(host) {}

    const TResIdxBuilder& Index() const { return m_index; }

    // Loads the index from the host's end, and the book digest when there is
    // one, and answers the index block size N, or 0 when the host holds no
    // readable container or a damaged digest (then the index is empty and
    // LoadFailure says why). Never throws.
    qint32 LoadIndex() noexcept;
    // Why the last LoadIndex found no container (which field, at what offset).
    const QString& LoadFailure() const { return m_loadFailure; }

    // The payload of the first entry named `name` (any letter case) that passes
    // `filter`, loading
    // the index first when none is loaded. Answers nothing for a missing name
    // or an empty payload; then `extraData` is left alone, otherwise it gets
    // the entry's extra data. Throws DamageError when the payload lies
    // outside the host or differs from the book digest, Error when it cannot
    // be read.
    std::optional<QByteArray> ReadEntry(const QString& name, QByteArray* extraData = nullptr,
                                        EntryFilter filter = EntryFilter::Any);

    const digest::DigestCheck& Digest() const { return m_digest; }

    // Appends `payload` at the host's end and lists it; the stored index is
    // not updated until FlushIndex. Names are cut to 255 bytes. Throws Error
    // when the host would pass 2 GiB or cannot be written.
    void AddEntry(QByteArrayView payload, const QString& name, const QByteArray& extraData = {});

    // Writes the index block and its size word at the host's end.
    void FlushIndex();

    // Loads the index and cuts the index block and size word off the host, so
    // entries can be added behind the listed ones. Throws Error when the host
    // does not end with a readable index.
    void RemoveIndex();

    // RemoveIndex, AddEntry, FlushIndex.
    void AppendEntry(QByteArrayView payload, const QString& name, const QByteArray& extraData = {});

private:
    void LoadDigest();

    HostStream& m_host;
    TResIdxBuilder m_index;
    digest::DigestCheck m_digest;
    bool m_indexLoaded = false;
    QString m_loadFailure;
};

}  // namespace pw
