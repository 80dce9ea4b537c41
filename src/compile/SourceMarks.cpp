// Rules of the file tree's marks.
#include "compile/SourceMarks.h"

#include "compile/SourceTree.h"
#include "tree/TreeModel.h"

#include <algorithm>
#include <functional>

namespace pw {

using namespace SourceColumn;

bool MarkStartPage(TreeModel& tree, TreeNode* node)
{
    if (!node->Cell(Include).IsTrue() || node->Cell(StartPage).IsTrue())
        return false;
    // The nodes to clear are gathered first and changed afterwards, so no cell is set while the
    // tree's nodes are being walked.
    const int start = tree.ColumnIndex(StartPage), isDir = tree.ColumnIndex(IsDir);
    std::vector<TreeNode*> others;
    for (TreeNode* other : tree.Nodes()) {
        // Asks for "not false" instead of "true", so a file whose cell holds neither value also
        // ends with a plain false. Folders are passed over and keep the empty cell the scan gave
        // them.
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
        // GetSearchList reads this mark alone, without looking at "Include", so it has to go
        // together with the inclusion. A file taken out and back in therefore returns unsearched.
        tree.SetCell(node, Search, false);
        tree.SetCell(node, StartPage, false);
    }
    return true;
}

std::vector<TreeNode*> FilesReached(const TreeModel& tree, const std::vector<TreeNode*>& nodes)
{
    // One flag per flat position, so every node given must belong to `tree`. The flags also remove
    // duplicates: for a folder holding a and b, given together with b itself, the answer is a, b.
    std::vector<bool> reached(size_t(tree.NodeCount()), false);
    const std::function<void(const TreeNode*)> reach = [&](const TreeNode* node) {
        // An empty folder has no children either; only its "IsDir" cell tells it from a file.
        if (!node->HasChildren() && !node->Cell(IsDir).IsTrue())
            reached[size_t(node->FlatPosition())] = true;
        for (int row = 0; row < node->ChildCount(); ++row)
            reach(node->Child(row));
    };
    for (const TreeNode* node : nodes)
        reach(node);
    std::vector<TreeNode*> files;
    for (TreeNode* node : tree.Nodes())
        if (reached[size_t(node->FlatPosition())])
            files.push_back(node);
    return files;
}

MarkCount CountMarks(const std::vector<TreeNode*>& files, const QString& column)
{
    // Only included files can be searched.
    qsizetype counted = 0, marked = 0;
    for (const TreeNode* file : files) {
        if (column != Search || file->Cell(Include).IsTrue()) {
            ++counted;
            marked += file->Cell(column).IsTrue();
        }
    }
    // Testing for zero first makes an empty count None instead of All. With three files, two of
    // them included and both searched, "Search" gives All.
    return marked == 0 ? MarkCount::None : marked == counted ? MarkCount::All : MarkCount::Some;
}

std::optional<MarkCount> CountMarksBelow(const TreeNode& folder, const QString& column)
{
    qsizetype files = 0, marked = 0;
    const std::function<void(const TreeNode&)> count = [&](const TreeNode& node) {
        for (int row = 0; row < node.ChildCount(); ++row) {
            const TreeNode& child = *node.Child(row);
            if (child.HasChildren() || child.Cell(IsDir).IsTrue()) {
                count(child);
            } else if (column != Search || child.Cell(Include).IsTrue()) {
                ++files;
                marked += child.Cell(column).IsTrue();
            }
        }
    };
    count(folder);
    // For "Search", `files` holds included files only, so a folder whose files are all taken out
    // answers nothing here but None for "Include".
    if (files == 0)
        return std::nullopt;
    return marked == 0 ? MarkCount::None : marked == files ? MarkCount::All : MarkCount::Some;
}

void SetMarks(TreeModel& tree, const std::vector<TreeNode*>& files, const QString& column, bool on)
{
    for (TreeNode* file : files) {
        // ToggleInclude flips the mark, so it may be called only where the mark differs from `on`.
        // Its refusal for the start page is ignored: that file just stays included.
        if (column == Include && file->Cell(Include).IsTrue() != on)
            ToggleInclude(tree, file);
        else if (column == Search && file->Cell(Include).IsTrue() && file->Cell(Search).IsTrue() != on)
            tree.SetCell(file, Search, on);
    }
}

bool HasMarkBox(const TreeNode& node, const QString& column)
{
    if (node.HasChildren() || node.Cell(IsDir).IsTrue())
        return false;
    return column == Include || node.Cell(Include).IsTrue();
}

}  // namespace pw
