// The table of contents: a tree of titles, each naming the page it opens.
#pragma once

#include "format/TreeStream.h"

#include <QStringList>
#include <memory>

namespace pw {

class TreeModel;

namespace TocColumn {
inline const QString Toc = QString::fromLatin1(tree::TocTitleColumn);  // the title shown
inline const QString ResPath = QString::fromLatin1(tree::TocPathColumn);  // entry name of the page, shown as "Path"
}  // namespace TocColumn

// An empty table of contents with the columns above.
std::unique_ptr<TreeModel> NewTocTree();

// The entries in display order, one line each: two blanks per level, the
// title, a tab and the path.
QStringList TocLines(const TreeModel& toc);

}  // namespace pw
