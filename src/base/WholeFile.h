// Files written whole or not at all: every save goes through a temporary
// file beside its target that is synced, renamed over it, and the folder synced.
#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace pw {

// A new version of `target` being written. The bytes go to a hidden file
// ".NAME.XXXXXX" in the target's folder; Commit puts it in place. Until then,
// and whenever something fails, the target keeps its old content and the
// temporary file goes away with this object. Errors name the target, with
// the system's reason ("No space left on device"). Not thread-safe.
class WholeFile {
public:
    // Refuses a target marked read-only (the rename would replace it all the
    // same) and a target that is a folder. A new file gets `newFileMode`
    // less the umask; a replaced file keeps its mode, with execute bits added
    // where it can be read when `newFileMode` has any.
    explicit WholeFile(QString target, int newFileMode = 0666);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    const QString& Target() const { return m_target; }

    // The temporary file, open for reading and writing without a buffer, so
    // that a failed write reports at once and with its cause.
    QFile& Device() { return m_file; }
    void Write(QByteArrayView bytes);

    // Syncs the file to the disk, renames it over the target and syncs the
    // folder, so that after a power cut the target is the old or the new
    // file, never an empty one.
    void Commit();

private:
    [[noreturn]] void Fail(const QString& reason) const;

    QString m_target;
    QString m_tempPath;
    QFile m_file;
    bool m_committed = false;
};

// Writes `bytes` as the whole new content of `path`, through a WholeFile.
void WriteWholeFile(const QString& path, QByteArrayView bytes);

// Whether a file name has the form of an unfinished WholeFile (".NAME.XXXXXX"):
// a write killed before its rename, never part of anything.
bool IsUnfinishedWrite(const QString& fileName);

// The reason a target cannot be replaced (read-only, a folder), or empty.
QString ReplaceRefusal(const QString& target);

}  // namespace pw
