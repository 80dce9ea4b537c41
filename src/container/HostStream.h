// The bytes a container lives at the end of: memory or a file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <utility>

class QFileDevice;

namespace pw {

// A host is read at offsets, grows only at its end and can be cut short.
// Every operation throws Error on failure; reads never go past the end.
class HostStream {
public:
    virtual ~HostStream() = default;
    virtual qint64 Size() const = 0;
    // Answers exactly `length` bytes from `offset`; throws when they are not all there.
    virtual QByteArray Read(qint64 offset, qint64 length) = 0;
    virtual void Append(QByteArrayView bytes) = 0;
    virtual void Truncate(qint64 length) = 0;
};

// A host held in memory.
class MemoryHost final : public HostStream {
public:
    MemoryHost() = default;
    explicit MemoryHost(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    qint64 Size() const override { return m_bytes.size(); }
    QByteArray Read(qint64 offset, qint64 length) override;
    void Append(QByteArrayView bytes) override { m_bytes.append(bytes); }
    void Truncate(qint64 length) override;

    const QByteArray& Bytes() const { return m_bytes; }
    QByteArray TakeBytes() { return std::exchange(m_bytes, {}); }

private:
    QByteArray m_bytes;
};

// A host that is an open file (QFile, QTemporaryFile, ...), borrowed; reads
// need the file open for reading, appends and cuts for writing. Errors name
// `shownName` when given (the file a temporary one stands for), else the file.
class FileHost final : public HostStream {
public:
    explicit FileHost(QFileDevice& file, QString shownName = {});

    qint64 Size() const override;
    QByteArray Read(qint64 offset, qint64 length) override;
    void Append(QByteArrayView bytes) override;
    void Truncate(qint64 length) override;

private:
    QFileDevice& m_file;
    QString m_shownName;
};

}  // namespace pw
