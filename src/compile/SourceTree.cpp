// Scanning a source folder and reading the marks of its tree.
#include "compile/SourceTree.h"

#include "text/SysUtils.h"
#include "tree/TreeModel.h"

#include <QDir>
#include <QSet>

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

// Scans folders, remembering which real folders it has entered.
class FolderScanner {
public:
    explicit FolderScanner(TreeModel& tree) : m_tree(tree) {}

    void Scan(TreeNode* parent, const QString& folder)
    {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || m_entered.contains(canonical))
            return;
        m_entered.insert(canonical);
        const QDir dir(folder);
        const QFileInfoList entries = dir.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& entry : entries)
            AddEntry(parent, WithSlash(folder), entry);
    }

private:
    void AddEntry(TreeNode* parent, const QString& folder, const QFileInfo& entry)
    {
        const QString path = folder + entry.fileName();
        TreeNode* node = m_tree.AddChild(parent);
        m_tree.SetCell(node, Source, entry.fileName());
        m_tree.SetCell(node, Include, true);
        m_tree.SetCell(node, RealPath, path);
        m_tree.SetCell(node, StartPage, false);
        m_tree.SetCell(node, IsDir, false);
        if (IsSearchedByDefault(entry.fileName()))
            m_tree.SetCell(node, Search, true);
        if (entry.isDir()) {
            m_tree.SetCell(node, StartPage, TreeCell());
            m_tree.SetCell(node, Include, TreeCell());
            m_tree.SetCell(node, IsDir, true);
            m_tree.Move(node, parent, 0);
            Scan(node, path);
        }
    }

    TreeModel& m_tree;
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

void LoadSourceFolder(TreeModel& tree, const QString& folder)
{
    tree.Clear();
    TreeNode* root = tree.AddChild(nullptr);
    tree.SetCell(root, Source, QStringLiteral("eBook"));
    ScanFolder(tree, root, folder);
    tree.SetCell(root, IsDir, true);
}

void ScanFolder(TreeModel& tree, TreeNode* parent, const QString& folder)
{
    FolderScanner(tree).Scan(parent, folder);
}

const TreeNode* AutomaticStartPage(const TreeModel& tree)
{
    const TreeNode *first = nullptr, *firstPage = nullptr;
    for (const TreeNode* node : tree.Nodes()) {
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
            if (name == u"index.htm" || name == u"index.html")
                return node;
        }
    }
    return firstPage ? firstPage : first;
}

void ChooseStartPage(TreeModel& tree)
{
    if (const TreeNode* chosen = AutomaticStartPage(tree))
        tree.SetCell(tree.NodeAt(chosen->FlatPosition()), StartPage, true);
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
