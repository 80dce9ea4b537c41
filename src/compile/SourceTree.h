// The file tree of a source folder: one node per folder and file, with the
// marks that decide what goes into a book (start page, search, include).
#pragma once

#include <QStringList>
#include <memory>

namespace pw {

class TreeModel;
class TreeNode;

// Column names of the file tree, in order.
namespace SourceColumn {
inline const QString Source = QStringLiteral("Source");  // the name shown
inline const QString StartPage = QStringLiteral("StartPage");  // shown as "Start"
inline const QString Search = QStringLiteral("Search");
inline const QString Include = QStringLiteral("Include");
inline const QString RealPath = QStringLiteral("RealPath");  // full path, hidden
inline const QString IsDir = QStringLiteral("IsDir");  // hidden
}  // namespace SourceColumn

// An empty file tree with the columns above.
std::unique_ptr<TreeModel> NewSourceTree();

// The book file a new source folder suggests: "eBook" inside it (a Windows
// book's name gets ".exe", see BookFileName).
QString DefaultOutputFile(const QString& sourceFolder);

// Replaces the tree by the root "eBook" and everything below `folder`.
// Every real folder is entered once, so links that lead back into the tree
// end in an empty folder node; unreadable folders stay empty too.
// Hidden files (see IsHiddenName), and every file in a hidden folder, are
// listed with their include mark off unless `includeHidden`; files that are
// neither regular files nor folders (pipes, sockets, devices) always are.
void LoadSourceFolder(TreeModel& tree, const QString& folder, bool includeHidden = false);

// LoadSourceFolder again, keeping the marks of the files still there (known
// by their full path); files new to the tree get the marks of a scan.
void RefreshSourceFolder(TreeModel& tree, const QString& folder);

// Adds the entries of `folder` below `parent` in natural order of their names
// ("2" before "10", letter case aside), folders first. The flat list keeps
// the order met, each folder followed by its contents. An unfinished write
// (".NAME.XXXXXX", see IsUnfinishedWrite) is left out.
void ScanFolder(TreeModel& tree, TreeNode* parent, const QString& folder, bool includeHidden = false);

// Names that are no part of a site: hidden ones (".git", ".svn", ".hg" and
// every other starting with ".") and editor backups ending in "~".
bool IsHiddenName(const QString& name);

// The folders below the root of the tree that cannot be listed: their files
// would be missing from the book without a word.
QStringList GetUnreadableFolders(const TreeModel& tree);

// Whether the folder exists and its entries can be listed and opened.
bool IsListable(const QString& folder);

// The included files of the tree that lie outside `sourceFolder` once links
// are followed, in flat order.
QStringList GetPathsOutside(const TreeModel& tree, const QString& sourceFolder);

// The path a file name leads to, links followed; for a file not there yet,
// its folder's resolved path and its name.
QString ResolvedPath(const QString& path);

// Whether `path` lies outside `folder`, links of both followed.
bool LiesOutside(const QString& path, const QString& folder);

// Marks a start page among the included files, the root skipped: an
// "index.htm" or "index.html", else a ".htm" or ".html" page, else any file
// (names and extensions compared with letter case); of the kind found, the
// one nearest the top, the first in flat order among equals. Marks nothing
// when no file qualifies; leaves other marks alone.
void ChooseStartPage(TreeModel& tree);
// The node ChooseStartPage would mark, or null.
const TreeNode* AutomaticStartPage(const TreeModel& tree);

// The entry name of the first marked start page below the root, relative to
// `sourceFolder`; empty when none is marked.
QString GetStartPage(const TreeModel& tree, const QString& sourceFolder);

// Full paths of the included, and of the searched, nodes in flat order.
QStringList GetIncludeList(const TreeModel& tree);
QStringList GetSearchList(const TreeModel& tree);

}  // namespace pw
