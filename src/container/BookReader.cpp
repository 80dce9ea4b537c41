// Book and project reading.
#include "container/BookReader.h"

#include "Error.h"
#include "container/BookSearchIndex.h"
#include "container/EntryNames.h"
#include "container/HostStream.h"
#include "container/StreamCodec.h"

namespace pw {

namespace {

std::unique_ptr<HostStream> OpenHost(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open %1: %2").arg(file.fileName(), file.errorString()));
    return std::make_unique<FileHost>(file);
}

}  // namespace

BookReader::BookReader(const QString& path, QByteArray bookKey)
    : m_path(path), m_bookKey(std::move(bookKey)), m_file(path), m_host(OpenHost(m_file)), m_access(*m_host)
{
    if (m_access.LoadIndex() == 0)
        throw Error(QStringLiteral("%1 is not a Pagewright book or project").arg(path));
}

TeBookSet2 BookReader::Settings()
{
    TeBookSet2 settings;
    settings.LoadFromIndex(m_access);
    return settings;
}

QByteArray BookReader::Decode(const QByteArray& payload, const QString& entryName) const
{
    QByteArray compressed;
    if (!DecipherStream(payload, compressed, m_bookKey))
        throw Error(QStringLiteral("The entry \"%1\" of %2 is damaged").arg(entryName, m_path));
    try {
        return DecompressStream(compressed);
    } catch (const Error& error) {
        throw Error(QStringLiteral("The entry \"%1\" of %2 is damaged: %3").arg(entryName, m_path, error.message()));
    }
}

QByteArray BookReader::ReadPackedFile(const QString& entryName)
{
    const std::optional<QByteArray> payload = m_access.ReadEntry(entryName, nullptr, EntryFilter::WithExtraData);
    if (!payload)
        throw Error(QStringLiteral("%1 holds no file \"%2\"").arg(m_path, entryName));
    return Decode(*payload, entryName);
}

std::optional<QByteArray> BookReader::ReadRecord(const QString& entryName)
{
    const std::optional<QByteArray> payload = m_access.ReadEntry(entryName, nullptr, EntryFilter::WithoutExtraData);
    if (!payload)
        return std::nullopt;
    return Decode(*payload, entryName);
}

std::optional<QByteArray> BookReader::ReadSplash() { return ReadRecord(EntrySplash); }

std::optional<QByteArray> BookReader::ReadSearchIndex() { return ReadRecord(EntrySearchIndex); }

}  // namespace pw
