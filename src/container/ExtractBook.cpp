// Book extraction.
#include "container/ExtractBook.h"

#include "Error.h"
#include "base/WholeFile.h"
#include "container/BookReader.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

namespace pw {

namespace {

// Writes the packed files of a book into a folder, refusing names that would collide or lead out
// of it. ExtractBook first turns entry names into relative paths with ExtractionPath, then checks
// them against one another and against what the target folder already holds. Writing starts after
// all those checks have passed, so a refused name leaves the disk untouched. Paths use "/" from
// ExtractionPath on, and the helpers rely on that when splitting them.
Error Refusal(const QString& entryName, const QString& why)
{
    return Error(QStringLiteral("The entry \"%1\" cannot be extracted: %2").arg(entryName, why));
}

// Two names that would be the same file, or a file and a folder of the same path.
void CheckNamesAgainstEachOther(const QList<std::pair<QString, QString>>& files)
{
    QHash<QString, QString> fileByPath, folderOwner;  // lower-cased path -> entry name
    for (const auto& [name, path] : files) {
        // Lower case makes "Docs/A.htm" and "docs/a.htm" collide on every system, including those
        // whose file names differ by case.
        const QString key = path.toLower();
        // Looking in both maps catches either order: with "a/b" before "a", the file "a" is found
        // here as a folder; with "a" before "a/b", the loop below finds the folder "a" as a file.
        if (fileByPath.contains(key) || folderOwner.contains(key))
            throw Refusal(name, QStringLiteral("\"%1\" names the same file or folder")
                                    .arg(fileByPath.value(key, folderOwner.value(key))));
        fileByPath.insert(key, name);
        // Visits each parent folder: "a/b/c.htm" gives "a" and "a/b".
        for (qsizetype slash = key.indexOf(u'/'); slash >= 0; slash = key.indexOf(u'/', slash + 1)) {
            const QString folder = key.left(slash);
            if (fileByPath.contains(folder))
                throw Refusal(name, QStringLiteral("\"%1\" is a file, not a folder").arg(fileByPath.value(folder)));
            folderOwner.insert(folder, name);
        }
    }
}

// What is already in the target folder must not lead elsewhere: a folder on
// the way that is a link (or no folder) is refused, before anything is written.
void CheckTargetPath(const QString& folder, const QString& entryName, const QString& relative)
{
    const QStringList parts = relative.split(u'/');
    QString path = folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += u'/' + parts[i];
        const QFileInfo info(path);
        const bool last = i == parts.size() - 1;
        if (info.isSymLink() && !last)
            throw Refusal(entryName, QStringLiteral("%1 is a link").arg(path));
        // Nothing can exist below a missing part, so the walk ends. exists() follows links and is
        // false for a dangling one, hence the second test.
        if (!info.exists() && !info.isSymLink())
            return;
        if (!last && !info.isDir())
            throw Refusal(entryName, QStringLiteral("%1 is not a folder").arg(path));
        if (last && info.isDir() && !info.isSymLink())
            throw Refusal(entryName, QStringLiteral("%1 is a folder").arg(path));
    }
}

void MakeFolders(const QString& folder, const QString& relative)
{
    QString path = folder;
    const QStringList parts = relative.split(u'/');
    // Stops before the last part, the file name. Going from the top down lets mkdir create one
    // level at a time.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += u'/' + parts[i];
        if (!QFileInfo(path).isDir() && !QDir().mkdir(path))
            throw Error(QStringLiteral("Cannot create the folder %1").arg(path));
    }
}

}  // namespace

QString ExtractionPath(const QString& entryName)
{
    // Both separators split, so "img\a.png" becomes "img/a.png" on any platform.
    const QStringList parts = entryName.split(QRegularExpression(QStringLiteral("[\\\\/]")));
    const auto refuse = [&](const char* why) {
        return Error(QStringLiteral("The entry \"%1\" would leave the folder (%2)").arg(entryName, why));
    };
    if (entryName.contains(QChar(u'\0')))
        throw refuse("NUL character");
    if (parts.first().contains(u':'))
        throw refuse("drive letter");
    // A leading separator, or an empty name, gives an empty first part. Testing it before the loop
    // gives the more exact reason.
    if (parts.first().isEmpty())
        throw refuse("absolute path");
    for (const QString& part : parts) {
        // Also refuses doubled and trailing separators, such as "a//b" and "a/".
        if (part.isEmpty() || part == u"." || part == u"..")
            throw refuse("empty or dot folder name");
    }
    return parts.join(u'/');
}

int ExtractBook(BookReader& book, const QString& folder)
{
    QList<std::pair<QString, QString>> files;  // entry name, path below the folder
    for (const TResEntry& entry : book.Entries()) {
        if (BookReader::IsPackedFile(entry))
            files.append({entry.Name, ExtractionPath(entry.Name)});
    }
    CheckNamesAgainstEachOther(files);
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    for (const auto& [name, relative] : files)
        CheckTargetPath(root, name, relative);
    if (!QDir().mkpath(root))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(root));
    for (const auto& [name, relative] : files) {
        // Reading comes before making folders, so a damaged entry creates none for itself. It ends
        // the extraction with the files before it already written.
        const QByteArray bytes = book.ReadPackedFile(name);
        MakeFolders(root, relative);
        WriteWholeFile(root + u'/' + relative, bytes);
    }
    return int(files.size());
}

}  // namespace pw
