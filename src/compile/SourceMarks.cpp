// Rules of the file tree's marks.
#include "compile/SourceMarks.h"

#include "compile/SourceTree.h"
#include "tree/TreeModel.h"

namespace pw {

using namespace SourceColumn;

bool MarkStartPage(TreeModel& tree, TreeNode* node)
{
    if (!node->Cell(Include).IsTrue() || node->Cell(StartPage).IsTrue())
        return false;
    const int start = tree.ColumnIndex(StartPage), isDir = tree.ColumnIndex(IsDir);
    std::vector<TreeNode*> others;
    for (TreeNode* other : tree.Nodes()) {
        if (other != node && !other->Cell(isDir).IsTrue() && !other->Cell(start).IsFalse())
            others.push_back(other);
    }
    for (TreeNode* other : others)
        tree.SetCell(other, start, false);
    tree.SetCell(node, start, true);
    return true;
}

bool ToggleInclude(TreeModel& tree, TreeNode* node)
{
    if (node->Cell(StartPage).IsTrue())
        return false;
    if (!node->Cell(Include).IsTrue()) {
        tree.SetCell(node, Include, true);
    } else {
        tree.SetCell(node, Include, false);
        tree.SetCell(node, Search, false);
        tree.SetCell(node, StartPage, false);
    }
    return true;
}

bool HasMarkBox(const TreeNode& node, const QString& column)
{
    if (node.HasChildren() || node.Cell(IsDir).IsTrue())
        return false;
    return column == Include || node.Cell(Include).IsTrue();
}

}  // namespace pw
