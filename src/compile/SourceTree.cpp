// Scanning a source folder and reading the marks of its tree.
#include "compile/SourceTree.h"

#include "base/SysUtils.h"
#include "base/WholeFile.h"
#include "tree/TreeModel.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <dirent.h>
#include <unistd.h>

namespace pw {

namespace {

using namespace SourceColumn;

bool IsSearchedByDefault(const QString& name)
{
    // The suffix is what follows the last dot, so "notes.old.HTML" counts as html.
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"html" || suffix == u"htm" || suffix == u"txt";
}

// The run of digits or of other characters that starts at `at`.
QStringView RunAt(QStringView name, qsizetype at)
{
    // `at` must lie inside the name. The run then holds at least one character, which keeps the
    // loop in NaturallyBefore moving forward. "page10.htm" splits into "page", "10" and ".htm".
    const bool digits = name[at].isDigit();
    qsizetype end = at;
    while (end < name.size() && name[end].isDigit() == digits)
        ++end;
    return name.sliced(at, end - at);
}

// Natural order: "2" before "10", letter case aside; names equal that way
// keep a fixed order by their plain comparison. (QCollator's numeric mode
// depends on how Qt was built and on the locale.)
bool NaturallyBefore(const QString& a, const QString& b)
{
    // Both names are walked run by run, and the first pair of runs that differs decides. For
    // "page2.htm" and "page10.htm" the runs "page" are equal, then "2" is shorter than "10", so
    // "page2.htm" comes first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView left = RunAt(a, i), right = RunAt(b, j);
        i += left.size();
        j += right.size();
        int order = 0;
        if (left[0].isDigit() && right[0].isDigit()) {
            // Drops leading zeros but keeps the last digit, so "007" becomes "7" and "000" becomes
            // "0".
            const auto trimmed = [](QStringView run) {
                qsizetype zeros = 0;
                while (zeros + 1 < run.size() && run[zeros] == u'0')
                    ++zeros;
                return run.sliced(zeros);
            };
            const QStringView l = trimmed(left), r = trimmed(right);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare digit by digit. No conversion to an integer is made, so a long run of digits
            // cannot overflow.
            order = l.size() != r.size() ? (l.size() < r.size() ? -1 : 1) : l.compare(r);
        } else {
            order = left.compare(right, Qt::CaseInsensitive);
        }
        if (order != 0)
            return order < 0;
    }
    // All shared runs were equal: the name that ended first goes first, as "page" before "page2".
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    // Reached by names such as "a1" and "A01", which the runs hold equal. std::sort does not keep
    // the order of equal elements, so without this their order could change between scans.
    return a < b;
}

QString WithSlash(const QString& folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

// The names in `folder` that are not valid UTF-8, which a folder listing
// leaves out, decoded with replacement characters.
QStringList NamesNotUtf8(const QString& folder)
{
    QStringList names;
    // A folder that cannot be opened gives an empty list, not an error.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        const QString name = QString::fromUtf8(raw);
        // Invalid bytes decode to replacement characters, which encode to other bytes than those
        // read; a valid name comes back unchanged.
        if (name.toUtf8() != raw)
            names << name;
    }
    ::closedir(dir);
    names.sort();
    return names;
}

// Scans folders, remembering which real folders it has entered.
class FolderScanner {
public:
    FolderScanner(TreeModel& tree, bool includeHidden) : m_tree(tree), m_includeHidden(includeHidden) {}

    void Scan(TreeNode* parent, const QString& folder, bool hidden)
    {
        // The canonical path has its links resolved, so a link to a folder already entered is
        // recognised. This ends link cycles; the later node for such a folder simply stays without
        // children. The path is empty when the folder does not exist.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || m_entered.contains(canonical))
            return;
        // Recorded before the entries are walked, because AddEntry calls Scan again for subfolders
        // and one of them may link back here.
        m_entered.insert(canonical);
        const QDir dir(folder);
        QFileInfoList entries;
        for (const QFileInfo& entry :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort)) {
            if (!IsUnfinishedWrite(entry.fileName()))
                entries << entry;
        }
        // Listed with replacement characters, so that the compile can name them.
        for (const QString& name : NamesNotUtf8(folder))
            entries << QFileInfo(WithSlash(folder) + name);
        std::sort(entries.begin(), entries.end(),
                  [](const QFileInfo& a, const QFileInfo& b) { return NaturallyBefore(a.fileName(), b.fileName()); });
        int folders = 0;
        // `hidden` is handed down, so a file with a plain name inside a hidden folder counts as
        // hidden too.
        for (const QFileInfo& entry : entries)
            AddEntry(parent, WithSlash(folder), entry, hidden || IsHiddenName(entry.fileName()), folders);
    }

private:
    // `folders` counts the folders placed at this level so far: each new one
    // goes after them, so folders come first and keep the files' order.
    void AddEntry(TreeNode* parent, const QString& folder, const QFileInfo& entry, bool hidden, int& folders)
    {
        const QString path = folder + entry.fileName();
        // A pipe, a socket or a device cannot be packed: never marked.
        const bool special = entry.exists() && !entry.isFile() && !entry.isDir();
        // Hidden entries still get a node, only without the mark, so they can be included by hand.
        // A name with replacement characters does not exist under that spelling, so it is not
        // special and can stay marked; CheckEntryNames then refuses it by name.
        const bool marked = (m_includeHidden || !hidden) && !special;
        TreeNode* node = m_tree.AddChild(parent);
        m_tree.SetCell(node, Source, entry.fileName());
        m_tree.SetCell(node, Include, marked);
        m_tree.SetCell(node, RealPath, path);
        m_tree.SetCell(node, StartPage, false);
        m_tree.SetCell(node, IsDir, false);
        if (IsSearchedByDefault(entry.fileName()) && marked)
            m_tree.SetCell(node, Search, true);
        if (entry.isDir()) {
            // A folder gets empty cells in place of the false and the mark set above, so
            // PathsMarked does not list it for "Include" and MarkStartPage leaves it alone.
            m_tree.SetCell(node, StartPage, TreeCell());
            m_tree.SetCell(node, Include, TreeCell());
            m_tree.SetCell(node, IsDir, true);
            // For a.txt, b/, c.txt, d/ in sorted order, b moves to row 0 and d to row 1, giving b,
            // d, a.txt, c.txt.
            m_tree.Move(node, parent, folders++);
            Scan(node, path, hidden);
        }
    }

    TreeModel& m_tree;
    const bool m_includeHidden;
    // Canonical paths of the folders entered, shared by the whole recursion.
    QSet<QString> m_entered;
};

QStringList PathsMarked(const TreeModel& tree, const QString& column)
{
    QStringList paths;
    // The column positions are looked up once, before the walk. The paths come out in the tree's
    // flat order.
    const int markColumn = tree.ColumnIndex(column), pathColumn = tree.ColumnIndex(RealPath);
    for (const TreeNode* node : tree.Nodes()) {
        if (node->Cell(markColumn).IsTrue())
            paths << node->Cell(pathColumn).Text();
    }
    return paths;
}

}  // namespace

std::unique_ptr<TreeModel> NewSourceTree()
{
    return std::make_unique<TreeModel>(QStringList{Source, StartPage, Search, Include, RealPath, IsDir});
}

QString DefaultOutputFile(const QString& sourceFolder)
{
    return WithSlash(sourceFolder) + QStringLiteral("eBook");
}

void LoadSourceFolder(TreeModel& tree, const QString& folder, bool includeHidden)
{
    tree.Clear();
    // The root is the node at flat position 0 and gets no "RealPath". Functions here that look for
    // files skip it by that position, and GetUnreadableFolders by its empty path.
    TreeNode* root = tree.AddChild(nullptr);
    tree.SetCell(root, Source, QStringLiteral("eBook"));
    ScanFolder(tree, root, folder, includeHidden);
    // Without this, a root whose scan found nothing would have no children and pass for a file in
    // FilesReached.
    tree.SetCell(root, IsDir, true);
}

void RefreshSourceFolder(TreeModel& tree, const QString& folder)
{
    const QString marks[] = {StartPage, Search, Include};
    // Cells by path, in the order of `marks`. They are kept as values because loading clears the
    // tree and its nodes.
    QHash<QString, std::vector<TreeCell>> kept;
    for (const TreeNode* node : tree.Nodes()) {
        if (node->FlatPosition() == 0 || node->Cell(IsDir).IsTrue())
            continue;
        std::vector<TreeCell>& cells = kept[node->Cell(RealPath).Text()];
        for (const QString& mark : marks)
            cells.push_back(node->Cell(mark));
    }
    // The scan gives every file its default marks. Those remain on files that are new; files that
    // are gone drop out with their marks, so a vanished start page leaves the tree without one.
    LoadSourceFolder(tree, folder);
    for (TreeNode* node : tree.Nodes()) {
        const auto found = kept.constFind(node->Cell(RealPath).Text());
        // A path that was a file before may be a folder now; it must keep the empty cells of a
        // folder.
        if (found == kept.cend() || node->Cell(IsDir).IsTrue())
            continue;
        for (size_t mark = 0; mark < std::size(marks); ++mark)
            tree.SetCell(node, marks[mark], found->at(mark));
    }
}

void ScanFolder(TreeModel& tree, TreeNode* parent, const QString& folder, bool includeHidden)
{
    // Each call uses a new scanner, so folders entered by an earlier call do not count. The scan
    // starts as not hidden: a source folder that itself has a name like ".notes" does not make its
    // files hidden.
    FolderScanner(tree, includeHidden).Scan(parent, folder, false);
}

bool IsHiddenName(const QString& name)
{
    return name.startsWith(u'.') || name.endsWith(u'~');
}

QStringList GetUnreadableFolders(const TreeModel& tree)
{
    QStringList folders;
    const int dirColumn = tree.ColumnIndex(IsDir), pathColumn = tree.ColumnIndex(RealPath);
    for (const TreeNode* node : tree.Nodes()) {
        const QString path = node->Cell(pathColumn).Text();
        // The root has no path and is passed over, so the source folder itself is not reported
        // here.
        if (node->Cell(dirColumn).IsTrue() && !path.isEmpty() && !IsListable(path))
            folders << path;
    }
    return folders;
}

bool IsListable(const QString& folder)
{
    // Both rights are needed: reading gives the names in the folder, and execute permission lets
    // the entries be reached.
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), R_OK | X_OK) == 0;
}

QStringList GetPathsOutside(const TreeModel& tree, const QString& sourceFolder)
{
    QStringList outside;
    // Only included files are looked at. Links are resolved on the way, so a link inside the
    // source folder that leads out of it is reported.
    for (const QString& path : GetIncludeList(tree)) {
        if (LiesOutside(path, sourceFolder))
            outside << path;
    }
    return outside;
}

QString ResolvedPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // For a file that does not exist only its folder can be resolved: with /a/link leading to /b,
    // "/a/link/new.txt" gives "/b/new.txt". If the folder is missing too, the absolute path is
    // merely cleaned.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
}

bool LiesOutside(const QString& path, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The closing slash keeps "/a/book2/x" from passing as a path below "/a/book". When `folder`
    // does not exist, every path counts as outside.
    return root.isEmpty() || !ResolvedPath(path).startsWith(WithSlash(root));
}

const TreeNode* AutomaticStartPage(const TreeModel& tree)
{
    // Of each kind the candidate nearest the top, the first in order among equals.
    const TreeNode *file = nullptr, *page = nullptr, *index = nullptr;
    const auto takeNearer = [](const TreeNode*& best, const TreeNode* node) {
        // Strictly less, so among candidates of the same level the first in flat order stays.
        if (!best || node->Level() < best->Level())
            best = node;
    };
    for (const TreeNode* node : tree.Nodes()) {
        if (node->FlatPosition() == 0 || node->Cell(IsDir).IsTrue() || node->Cell(Include).IsFalse())
            continue;
        const QFileInfo path(node->Cell(RealPath).Text());
        takeNearer(file, node);
        // Compared with regard to case: "INDEX.HTM" is a candidate only as a plain file.
        if (path.suffix() == u"htm" || path.suffix() == u"html") {
            takeNearer(page, node);
            if (path.fileName() == u"index.htm" || path.fileName() == u"index.html")
                takeNearer(index, node);
        }
    }
    // The kind outweighs the depth: an index.html three folders down is preferred to a
    // contents.html at the top.
    return index ? index : page ? page : file;
}

void ChooseStartPage(TreeModel& tree)
{
    // The mark goes on without clearing others, which fits a freshly loaded tree, where no file is
    // the start page yet. A tree without included files stays unmarked. The node is fetched again
    // by position because the search hands out a const one.
    if (const TreeNode* chosen = AutomaticStartPage(tree))
        tree.SetCell(tree.NodeAt(chosen->FlatPosition()), StartPage, true);
}

QString GetStartPage(const TreeModel& tree, const QString& sourceFolder)
{
    const TreeNode* start = tree.FindNode([](const TreeNode& node) { return node.Cell(StartPage).IsTrue(); }, 1);
    // Made by RelativePath, as EntryNameOf does, so for the same source folder it equals the name
    // the file gets as a book entry. Empty when no start page is found.
    return start ? RelativePath(start->Cell(RealPath).Text(), sourceFolder) : QString();
}

QStringList GetIncludeList(const TreeModel& tree)
{
    return PathsMarked(tree, Include);
}

QStringList GetSearchList(const TreeModel& tree)
{
    // "Include" is not checked here; ToggleInclude and SetMarks keep the two marks consistent.
    return PathsMarked(tree, Search);
}

}  // namespace pw
