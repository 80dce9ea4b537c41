// The author's marks on the file tree: the start page chosen by hand and
// files taken out of the book or back in.
#pragma once

#include <QString>
#include <optional>
#include <vector>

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

// The files a mark set on `nodes` reaches: each node that is a file and
// every file below the others (folders, the root), each once, in flat order.
std::vector<TreeNode*> FilesReached(const TreeModel& tree, const std::vector<TreeNode*>& nodes);

// How many of the files carry the mark of `column` ("Search" or "Include");
// for "Search" only included files count.
enum class MarkCount { None, Some, All };
MarkCount CountMarks(const std::vector<TreeNode*>& files, const QString& column);
// The same for the files below `folder`; nothing (std::nullopt) without files.
std::optional<MarkCount> CountMarksBelow(const TreeNode& folder, const QString& column);

// Sets "Search" or "Include" of every one of `files` to `on` by the rules of
// one click each: the start page stays included, a file taken out loses its
// "Search" and "Start" marks, and only included files are searched.
void SetMarks(TreeModel& tree, const std::vector<TreeNode*>& files, const QString& column, bool on);

// Whether the node's "Start", "Search" and "Include" cells offer a check box:
// never for a folder (or any node with children); an excluded file offers
// only "Include", so that it can be taken back.
bool HasMarkBox(const TreeNode& node, const QString& column);

}  // namespace pw
