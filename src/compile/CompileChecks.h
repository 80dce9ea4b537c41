// What makes a book that cannot work, found before the compile starts.
#pragma once

#include <QStringList>

namespace pw {

class TreeModel;

// The reasons the book of these settings would not work, one sentence each,
// in order: no file included, no start page, then contents entries (when the
// contents are on) that open no page or a page the book does not hold; at
// most `maxEntries` entries are named, the rest counted. Empty when none.
// `startPage` is the entry name of the start page, empty when none is marked.
QStringList CompileWarnings(const QStringList& includeList, const QString& sourceFolder, const QString& startPage,
                            const TreeModel* toc, int maxEntries = 5);

}  // namespace pw
