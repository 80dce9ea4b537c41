// Table of contents helpers.
#include "tree/TocTree.h"

#include "tree/TreeModel.h"

namespace pw {

namespace {

// Builds the empty table of contents and flattens a filled one to text, walking depth first so
// that an entry's line is followed by those of its children.
void AddLines(const TreeModel& toc, const TreeNode* parent, int level, QStringList& lines)
{
    for (int row = 0; row < toc.ChildCount(parent); ++row) {
        const TreeNode* node = toc.Child(parent, row);
        // At level 2 the title follows four blanks.
        lines << QString(2 * level, u' ') + node->Cell(TocColumn::Toc).Text() + u'\t'
                     + node->Cell(TocColumn::ResPath).Text();
        AddLines(toc, node, level + 1, lines);
    }
}

}  // namespace

std::unique_ptr<TreeModel> NewTocTree()
{
    return std::make_unique<TreeModel>(QStringList{TocColumn::Toc, TocColumn::ResPath});
}

QStringList TocLines(const TreeModel& toc)
{
    QStringList lines;
    AddLines(toc, nullptr, 0, lines);
    return lines;
}

}  // namespace pw
