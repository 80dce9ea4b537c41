// Checks of a book before it is compiled.
#include "compile/CompileChecks.h"

#include "base/SysUtils.h"
#include "compile/MakeBook.h"
#include "container/ShortTextField.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <iterator>
#include <optional>

namespace pw {

namespace {

// "Entry "T" opens no page." and the like, for every contents entry below
// the top one that has no children and no path in the book.
QStringList EntryWarnings(const TreeModel& toc, const QSet<QString>& entryNames)
{
    QStringList warnings;
    for (const TreeNode* entry : toc.Nodes()) {
        if (entry->FlatPosition() == 0)
            continue;
        const QString title = entry->Cell(TocColumn::Toc).Text();
        const QString path = QString(entry->Cell(TocColumn::ResPath).Text()).replace(u'\\', u'/');
        const QString page = path.section(u'#', 0, 0).toLower();  // an anchor names a place in the page
        if (path.isEmpty() && !entry->HasChildren())
            warnings << QStringLiteral("The contents entry \"%1\" opens no page.").arg(title);
        else if (!path.isEmpty() && !entryNames.contains(page))
            warnings
                << QStringLiteral("The contents entry \"%1\" opens %2, which is not in the book.").arg(title, path);
    }
    return warnings;
}

// The one problem of a listed file the file system shows, if any.
std::optional<FileProblem> ProblemOf(const QString& path, const QString& sourceFolder)
{
    const QFileInfo info(path);
    const auto problem = [&](const char* code, const QString& reason, bool blocking = true) {
        return FileProblem{path, QString::fromLatin1(code), reason, blocking};
    };
    // A name on the disk that is not UTF-8 is listed with replacement characters.
    if (path.contains(QChar::ReplacementCharacter) && !info.exists() && !info.isSymLink())
        return problem("bad-name",
                       QStringLiteral("has a name that is not valid UTF-8; rename it to put it in the book"));
    if (!info.exists())
        return problem("gone", GoneReason(), false);
    // Opening a FIFO would wait for a writer, and a device may never end.
    if (!info.isFile())
        return problem("not-a-file", QStringLiteral("is not a regular file; it cannot be packed"));
    if (info.size() > MaxBookFileSize)
        return problem("too-large", QStringLiteral("is larger than a book can hold (%1 bytes)").arg(MaxBookFileSize));
    if (!info.isReadable())
        return problem("unreadable", QStringLiteral("cannot be read: permission denied"));
    if (EntryNameOf(path, sourceFolder).toUtf8().size() > ShortTextMaxLength)
        return problem("long-name", QStringLiteral("has a path longer than the 255 bytes a book holds"));
    return std::nullopt;
}

// Two files one entry name in the book: alike but for letter case, or
// through a backslash in a name, which the book reads as a folder.
QString ClashReason(const QString& path, const QString& earlier)
{
    if (path.compare(earlier, Qt::CaseInsensitive) == 0)
        return QStringLiteral("differs from %1 only in letter case; a book cannot hold both").arg(earlier);
    return QStringLiteral("has the same name in the book as %1; a book cannot hold both").arg(earlier);
}

}  // namespace

QString GoneReason()
{
    return QStringLiteral("is not there (a broken link, or removed); it is left out of the book");
}

QString OutsideReason()
{
    return QStringLiteral("lies outside the source folder");
}

std::vector<FileProblem> FileProblems(const QStringList& includeList, const QString& sourceFolder,
                                      const QStringList& unreadableFolders)
{
    std::vector<FileProblem> problems;
    QHash<QString, QString> pathByName;
    for (const QString& path : includeList) {
        if (std::optional<FileProblem> problem = ProblemOf(path, sourceFolder)) {
            problems.push_back(std::move(*problem));
            continue;
        }
        const QString name = EntryNameOf(path, sourceFolder).toLower();
        const auto earlier = pathByName.constFind(name);
        if (earlier == pathByName.cend())
            pathByName.insert(name, path);
        else
            problems.push_back({path, QStringLiteral("case-clash"), ClashReason(path, *earlier), true, *earlier});
    }
    for (const QString& folder : unreadableFolders)
        problems.push_back({folder, QStringLiteral("unreadable-folder"),
                            QStringLiteral("cannot be read; the files in this folder cannot go into the book"), true});
    return problems;
}

std::vector<FileProblem> BlockingProblems(const std::vector<FileProblem>& problems)
{
    std::vector<FileProblem> blocking;
    std::copy_if(problems.begin(), problems.end(), std::back_inserter(blocking),
                 [](const FileProblem& problem) { return problem.Blocking; });
    return blocking;
}

QString ProblemLine(const FileProblem& problem)
{
    return QStringLiteral("%1: %2").arg(QDir::fromNativeSeparators(problem.Path), problem.Reason);
}

bool CanLeaveOut(const QString& code)
{
    static const QSet<QString> codes = {"gone",       "bad-name",  "not-a-file",        "too-large",
                                        "unreadable", "long-name", "unreadable-folder", "case-clash"};
    return codes.contains(code);
}

QStringList CompileWarnings(const QStringList& includeList, const QString& sourceFolder, const QString& startPage,
                            const TreeModel* toc, int maxEntries)
{
    QStringList warnings;
    if (includeList.isEmpty())
        warnings << QStringLiteral("No file is included in the book.");
    if (startPage.isEmpty())
        warnings << QStringLiteral("The book has no start page.");
    if (!toc)
        return warnings;
    QSet<QString> entryNames;
    for (const QString& path : includeList)
        entryNames.insert(EntryNameOf(path, sourceFolder).replace(u'\\', u'/'));  // as the entries are shown
    const QStringList entries = EntryWarnings(*toc, entryNames);
    warnings += entries.mid(0, maxEntries);
    if (entries.size() > maxEntries)
        warnings
            << QStringLiteral("%1 more contents entries open no page of the book.").arg(entries.size() - maxEntries);
    return warnings;
}

}  // namespace pw
