// Book extraction.
#include "container/ExtractBook.h"

#include "Error.h"
#include "container/BookReader.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

namespace pw {

QString ExtractionPath(const QString& entryName)
{
    const QStringList parts = entryName.split(QRegularExpression(QStringLiteral("[\\\\/]")));
    const auto refuse = [&](const char* why) {
        return Error(QStringLiteral("The entry \"%1\" would leave the folder (%2)").arg(entryName, why));
    };
    if (parts.first().contains(u':'))
        throw refuse("drive letter");
    if (parts.first().isEmpty())
        throw refuse("absolute path");
    for (const QString& part : parts) {
        if (part.isEmpty() || part == u"." || part == u"..")
            throw refuse("empty or dot folder name");
    }
    return parts.join(u'/');
}

int ExtractBook(BookReader& book, const QString& folder)
{
    QList<std::pair<QString, QString>> files;  // entry name, target path
    for (const TResEntry& entry : book.Entries()) {
        if (BookReader::IsPackedFile(entry))
            files.append({entry.Name, QDir(folder).filePath(ExtractionPath(entry.Name))});
    }
    for (const auto& [name, target] : files) {
        const QByteArray bytes = book.ReadPackedFile(name);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw Error(QStringLiteral("Cannot create the folder for %1").arg(target));
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw Error(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    }
    return int(files.size());
}

}  // namespace pw
