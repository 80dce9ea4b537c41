// The author's marks on the file tree: the start page chosen by hand and
// files taken out of the book or back in.
#pragma once

#include <QString>

namespace pw {

class TreeModel;
class TreeNode;

// Makes `node` the one start page: answers false and changes nothing unless
// the node is included and not yet the start page; otherwise clears the mark
// of every other node that is not a folder and answers true.
bool MarkStartPage(TreeModel& tree, TreeNode* node);

// The author clicked "Include" of `node`. The start page cannot be taken out
// (answers false, nothing changes). An excluded file is taken back in with
// its "Search" mark left as it is; an included one is taken out and loses its
// "Search" and "Start" marks.
bool ToggleInclude(TreeModel& tree, TreeNode* node);

// Whether the node's "Start", "Search" and "Include" cells offer a check box:
// never for a folder (or any node with children); an excluded file offers
// only "Include", so that it can be taken back.
bool HasMarkBox(const TreeNode& node, const QString& column);

}  // namespace pw
