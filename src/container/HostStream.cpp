// Memory and file hosts.
#include "container/HostStream.h"

#include "Error.h"

#include <QFileDevice>

namespace pw {

namespace {

// Serves bounded reads, end-only appends and cuts over a byte array or an open file. Reads of both
// kinds pass one shared range check before any data is touched, so a bad offset or length fails
// alike for either. The file's position is never relied on between calls: reading and appending
// each seek first.
void CheckRange(qint64 offset, qint64 length, qint64 size)
{
    // Subtracting rather than adding avoids overflow: with size 10, offset 8 and length 3 fail
    // because 3 > 10 - 8, while offset 10 with length 0 passes.
    if (offset < 0 || length < 0 || offset > size || length > size - offset)
        throw Error(QStringLiteral("Read of %1 bytes at offset %2 passes the end of the data (%3 bytes)")
                        .arg(length)
                        .arg(offset)
                        .arg(size));
}

}  // namespace

QByteArray MemoryHost::Read(qint64 offset, qint64 length)
{
    CheckRange(offset, length, Size());
    return m_bytes.mid(offset, length);
}

void MemoryHost::Truncate(qint64 length)
{
    if (length < 0 || length > Size())
        throw Error(QStringLiteral("Cannot cut data of %1 bytes to %2").arg(Size()).arg(length));
    m_bytes.truncate(length);
}

FileHost::FileHost(QFileDevice& file, QString shownName)
    : m_file(file), m_shownName(shownName.isEmpty() ? file.fileName() : std::move(shownName))
{}

qint64 FileHost::Size() const
{
    return m_file.size();
}

QByteArray FileHost::Read(qint64 offset, qint64 length)
{
    CheckRange(offset, length, Size());
    QByteArray bytes(length, Qt::Uninitialized);
    if (!m_file.seek(offset) || m_file.read(bytes.data(), length) != length)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(m_shownName, m_file.errorString()));
    return bytes;
}

void FileHost::Append(QByteArrayView bytes)
{
    if (!m_file.seek(m_file.size()) || m_file.write(bytes.data(), bytes.size()) != bytes.size())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(m_shownName, m_file.errorString()));
}

void FileHost::Truncate(qint64 length)
{
    // The range test must come first, since resize would also lengthen a file.
    if (length < 0 || length > Size() || !m_file.resize(length))
        throw Error(
            QStringLiteral("Cannot cut %1 to %2 bytes: %3").arg(m_shownName).arg(length).arg(m_file.errorString()));
}

}  // namespace pw
