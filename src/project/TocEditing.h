// The editing rules of the table of contents, over its tree model: the
// eight buttons, dropping a file from the file tree, and "Auto TOC".
// `focused` may be null wherever it appears. The top entry is the first node
// of the flat list; level 0 means a top-level entry.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace pw {

class TreeModel;
class TreeNode;

// Adds a top-level entry titled "eBook" at the end of the top level.
TreeNode* AddTocRoot(TreeModel& toc);

// "Insert": a new "New Document" entry just before the focused one, or, with
// no focus or a top-level focus, as the last child of the top entry (which
// is made first when the tree is empty).
TreeNode* TocInsert(TreeModel& toc, TreeNode* focused);
// "Child": a new "New Document" entry as the focused entry's last child;
// null without focus.
TreeNode* TocAddChild(TreeModel& toc, TreeNode* focused);
// "Delete": the focused entry with everything below it, unless it is at
// level 0. Answers whether something was deleted.
bool TocDelete(TreeModel& toc, TreeNode* focused);
// "Clear": every entry removed, then a new top entry.
void TocClear(TreeModel& toc);
// "Up", "Down", "Top", "Bottom": moves among siblings; "Up" and "Down" leave
// top-level entries where they are.
void TocMoveUp(TreeModel& toc, TreeNode* focused);
void TocMoveDown(TreeModel& toc, TreeNode* focused);
void TocMoveTop(TreeModel& toc, TreeNode* focused);
void TocMoveBottom(TreeModel& toc, TreeNode* focused);

// Whether a cell may be edited in place: every cell but the top entry's path.
bool TocCellEditable(const TreeModel& toc, const TreeNode* node, int column);

// Adds the file at `realPath` (shown as `sourceName` in the file tree) as the
// last child of `target` (the top entry when null): its path relative to
// `sourceFolder`; its title read as "Auto TOC" reads it (ReadHtmlTitle, empty
// when the page has none) when the extension is exactly ".html" or ".htm",
// else `sourceName`. Throws Error when the page cannot be read or decoded;
// the new entry then stays, with its path.
TreeNode* TocDropFile(TreeModel& toc, TreeNode* target, const QString& realPath, const QString& sourceName,
                      const QString& sourceFolder);

// "Auto TOC": replaces the contents by a top entry and, below it, the file
// tree's folders as groups and its included ".html"/".htm" pages under their
// titles. A folder without such a page below it leaves no group; a page that
// is not a regular file (a pipe, a device) is skipped. The entries left
// without children and path are deleted (logging each one looked at).
// The titles are read on every core; `pageRead` is told each page read or
// skipped, on the calling thread, in tree order. A page that cannot be read
// or decoded (gone, a name that is not UTF-8) gets no entry: answers why, one
// line each naming the page, in tree order.
QStringList AutoToc(const TreeModel& sourceTree, TreeModel& toc, const QString& sourceFolder,
                    const std::function<void(const QString& path)>& pageRead = {});

// Whether "Auto TOC" reads the file tree node as a page: an included
// ".html" or ".htm" file (extension in any case); and how many it will read.
bool IsAutoTocPage(const TreeNode& fileNode);
int AutoTocPageCount(const TreeModel& sourceTree);

}  // namespace pw
