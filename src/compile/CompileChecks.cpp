// Checks of a book before it is compiled.
#include "compile/CompileChecks.h"

#include "compile/MakeBook.h"
#include "project/TocTree.h"
#include "tree/TreeModel.h"

#include <QSet>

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
        const QString path = entry->Cell(TocColumn::ResPath).Text();
        const QString page = path.section(u'#', 0, 0).toLower();  // an anchor names a place in the page
        if (path.isEmpty() && !entry->HasChildren())
            warnings << QStringLiteral("The contents entry \"%1\" opens no page.").arg(title);
        else if (!path.isEmpty() && !entryNames.contains(page))
            warnings
                << QStringLiteral("The contents entry \"%1\" opens %2, which is not in the book.").arg(title, path);
    }
    return warnings;
}

}  // namespace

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
        entryNames.insert(EntryNameOf(path, sourceFolder));
    const QStringList entries = EntryWarnings(*toc, entryNames);
    warnings += entries.mid(0, maxEntries);
    if (entries.size() > maxEntries)
        warnings
            << QStringLiteral("%1 more contents entries open no page of the book.").arg(entries.size() - maxEntries);
    return warnings;
}

}  // namespace pw
