// Writing files whole: temporary file, sync, rename, folder sync.
#include "base/WholeFile.h"

#include "Error.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw {

namespace {

QString RandomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

// Creates ".NAME.XXXXXX" beside `target`; answers its descriptor, or -1 with errno set.
int CreateTemporary(const QString& target, int mode, QString& tempPath)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = info.absolutePath() + QStringLiteral("/.%1.%2").arg(info.fileName(), RandomSuffix());
        const int fd = ::open(QFile::encodeName(tempPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A replaced file keeps its mode; a book also gets execute bits where it can be read.
void KeepMode(int fd, const QString& target, int newFileMode)
{
    struct stat old {};
    if (::lstat(QFile::encodeName(target).constData(), &old) != 0 || S_ISLNK(old.st_mode))
        return;
    mode_t mode = old.st_mode & 07777;
    if (newFileMode & 0111)
        mode |= (mode & 0444) >> 2;
    ::fchmod(fd, mode);
}

// Syncs the folder that holds `path`, so that its new name survives a power cut.
int SyncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Some file systems cannot sync a folder; their renames are not the worry.
    const int result = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
    ::close(fd);
    return result;
}

}  // namespace

QString ReplaceRefusal(const QString& target)
{
    const QFileInfo info(target);
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.isDir())
        return QStringLiteral("it is a folder");
    // The superuser passes the writability test, so the marks are looked at too.
    if (info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite)))
        return QStringLiteral("the file is read-only");
    return {};
}

WholeFile::WholeFile(QString target, int newFileMode) : m_target(std::move(target))
{
    if (m_target.isEmpty())
        throw Error(QStringLiteral("No file name is set"));
    if (const QString refusal = ReplaceRefusal(m_target); !refusal.isEmpty())
        Fail(refusal);
    const int fd = CreateTemporary(m_target, newFileMode, m_tempPath);
    if (fd < 0)
        Fail(qt_error_string(errno));
    KeepMode(fd, m_target, newFileMode);
    if (!m_file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(QFile::encodeName(m_tempPath).constData());
        Fail(m_file.errorString());
    }
}

WholeFile::~WholeFile()
{
    if (m_committed)
        return;
    m_file.close();
    ::unlink(QFile::encodeName(m_tempPath).constData());
}

void WholeFile::Fail(const QString& reason) const
{
    throw Error(QStringLiteral("Cannot write %1: %2").arg(m_target, reason));
}

void WholeFile::Write(QByteArrayView bytes)
{
    if (!m_file.seek(m_file.size()) || m_file.write(bytes.data(), bytes.size()) != bytes.size())
        Fail(m_file.errorString());
}

void WholeFile::Commit()
{
    if (::fsync(m_file.handle()) != 0)
        Fail(qt_error_string(errno));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        Fail(m_file.errorString());
    if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0)
        Fail(qt_error_string(errno));
    m_committed = true;
    if (const int error = SyncFolderOf(m_target))
        Fail(qt_error_string(error));
}

void WriteWholeFile(const QString& path, QByteArrayView bytes)
{
    WholeFile file(path);
    file.Write(bytes);
    file.Commit();
}

bool IsUnfinishedWrite(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}$"));
    return pattern.match(fileName).hasMatch();
}

}  // namespace pw
