// Scanning a source folder and reading the marks of its tree.
#include "compile/SourceTree.h"

#include "text/SysUtils.h"
#include "text/WholeFile.h"
#include "tree/TreeModel.h"

#include <QDir>
#include <QSet>
#include <dirent.h>
#include <unistd.h>

namespace pw {

namespace {

using namespace SourceColumn;

bool IsSearchedByDefault(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"html" || suffix == u"htm" || suffix == u"txt";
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
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        const QString name = QString::fromUtf8(raw);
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
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || m_entered.contains(canonical))
            return;
        m_entered.insert(canonical);
        const QDir dir(folder);
        const QFileInfoList entries = dir.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& entry : entries) {
            if (!IsUnfinishedWrite(entry.fileName()))
                AddEntry(parent, WithSlash(folder), entry, hidden || IsHiddenName(entry.fileName()));
        }
        // Listed with replacement characters, so that the compile can name them.
        for (const QString& name : NamesNotUtf8(folder))
            AddEntry(parent, WithSlash(folder), QFileInfo(WithSlash(folder) + name), hidden || IsHiddenName(name));
    }

private:
    void AddEntry(TreeNode* parent, const QString& folder, const QFileInfo& entry, bool hidden)
    {
        const QString path = folder + entry.fileName();
        TreeNode* node = m_tree.AddChild(parent);
        m_tree.SetCell(node, Source, entry.fileName());
        m_tree.SetCell(node, Include, m_includeHidden || !hidden);
        m_tree.SetCell(node, RealPath, path);
        m_tree.SetCell(node, StartPage, false);
        m_tree.SetCell(node, IsDir, false);
        if (IsSearchedByDefault(entry.fileName()) && (m_includeHidden || !hidden))
            m_tree.SetCell(node, Search, true);
        if (entry.isDir()) {
            m_tree.SetCell(node, StartPage, TreeCell());
            m_tree.SetCell(node, Include, TreeCell());
            m_tree.SetCell(node, IsDir, true);
            m_tree.Move(node, parent, 0);
            Scan(node, path, hidden);
        }
    }

    TreeModel& m_tree;
    const bool m_includeHidden;
    QSet<QString> m_entered;
};

QStringList PathsMarked(const TreeModel& tree, const QString& column)
{
    QStringList paths;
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
    return WithSlash(sourceFolder) + QStringLiteral("eBook.exe");
}

void LoadSourceFolder(TreeModel& tree, const QString& folder, bool includeHidden)
{
    tree.Clear();
    TreeNode* root = tree.AddChild(nullptr);
    tree.SetCell(root, Source, QStringLiteral("eBook"));
    ScanFolder(tree, root, folder, includeHidden);
    tree.SetCell(root, IsDir, true);
}

void ScanFolder(TreeModel& tree, TreeNode* parent, const QString& folder, bool includeHidden)
{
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
        if (node->Cell(dirColumn).IsTrue() && !path.isEmpty() && !IsListable(path))
            folders << path;
    }
    return folders;
}

bool IsListable(const QString& folder)
{
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), R_OK | X_OK) == 0;
}

QStringList GetPathsOutside(const TreeModel& tree, const QString& sourceFolder)
{
    QStringList outside;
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
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
}

bool LiesOutside(const QString& path, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    return root.isEmpty() || !ResolvedPath(path).startsWith(WithSlash(root));
}

void ChooseStartPage(TreeModel& tree)
{
    TreeNode *first = nullptr, *firstPage = nullptr, *firstIndex = nullptr;
    for (TreeNode* node : tree.Nodes()) {
        if (node->FlatPosition() == 0 || node->Cell(IsDir).IsTrue() || node->Cell(Include).IsFalse())
            continue;
        const QString path = node->Cell(RealPath).Text();
        const QString suffix = QFileInfo(path).suffix();
        if (!first)
            first = node;
        if (suffix == u"htm" || suffix == u"html") {
            if (!firstPage)
                firstPage = node;
            const QString name = QFileInfo(path).fileName();
            if (name == u"index.htm" || name == u"index.html") {
                firstIndex = node;
                break;
            }
        }
    }
    if (TreeNode* chosen = firstIndex ? firstIndex : firstPage ? firstPage : first)
        tree.SetCell(chosen, StartPage, true);
}

QString GetStartPage(const TreeModel& tree, const QString& sourceFolder)
{
    const TreeNode* start = tree.FindNode(
        [](const TreeNode& node) { return node.Cell(StartPage).IsTrue(); }, 1);
    return start ? RelativePath(start->Cell(RealPath).Text(), sourceFolder) : QString();
}

QStringList GetIncludeList(const TreeModel& tree)
{
    return PathsMarked(tree, Include);
}

QStringList GetSearchList(const TreeModel& tree)
{
    return PathsMarked(tree, Search);
}

}  // namespace pw
