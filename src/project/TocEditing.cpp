// Table of contents editing.
#include "project/TocEditing.h"

#include "Error.h"
#include "app/DebugLog.h"
#include "base/SysUtils.h"
#include "compile/OrderedWorkers.h"
#include "compile/SourceTree.h"
#include "page/HtmlTitle.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <optional>
#include <vector>

namespace pw {

namespace {

// Edits the table of contents tree, either one entry at a time around the focused entry or as a
// whole from the source file tree. For the whole, AutoToc clears the contents, AutoTocBuilder
// collects the pages, has worker threads read their titles and makes the entries in tree order,
// and CleanUp then removes what leads nowhere. A page that fails there is reported in the returned
// list, while TocDropFile lets the Error through to its caller.
const QString NewEntryTitle = QStringLiteral("New Document");

QByteArray ReadPage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading breaks off, so only the error state tells a
    // partial page from a whole one.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

TreeNode* TopEntry(TreeModel& toc)
{
    // Makes the top entry when the contents are empty, so callers can add below the result without
    // a check.
    return toc.NodeCount() > 0 ? toc.NodeAt(0) : AddTocRoot(toc);
}

TreeNode* AddEntry(TreeModel& toc, TreeNode* parent, const QString& title, const QString& path)
{
    TreeNode* entry = toc.AddChild(parent);
    toc.SetCell(entry, TocColumn::Toc, title);
    toc.SetCell(entry, TocColumn::ResPath, path);
    return entry;
}

QString AutoTitle(const QString& path, const QString& sourceName)
{
    try {
        const QString title = ReadHtmlTitle(ReadPage(path));
        // Blanks are trimmed only for the test; a title with some text is returned as it was read.
        return TrimBlanks(title).isEmpty() ? sourceName : title;
    } catch (const Error& error) {
        // Errors from ReadPage already name the path and pass unchanged; one from the title reader
        // that lacks it gets the path put in front, so each message tells which page failed.
        if (error.message().contains(path))
            throw;
        throw Error(QStringLiteral("%1: %2").arg(path, error.message()));
    }
}

// Present but not a regular file; a missing page is an error of its own.
bool IsOtherThanFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

// The pages "Auto TOC" reads below file tree node `folder`, in the order it
// makes their entries.
void CollectAutoTocPages(const TreeNode* folder, std::vector<const TreeNode*>& pages)
{
    // The order and the tests here must stay the same as in AutoTocBuilder::Level, which takes the
    // titles by their place in this list. A node that counts as a page is not searched for further
    // pages.
    for (int row = 0; row < folder->ChildCount(); ++row) {
        const TreeNode* child = folder->Child(row);
        if (IsAutoTocPage(*child))
            pages.push_back(child);
        else if (child->HasChildren())
            CollectAutoTocPages(child, pages);
    }
}

// The contents of "Auto TOC", the pages' titles read on every core a few
// runs of pages ahead of the entries made in tree order.
class AutoTocBuilder {
public:
    // With 8 threads the look-ahead comes to 16 * 4 * 8 = 512 pages, four runs for each thread.
    // The source folder and the callback are kept as references, so both must outlive the builder.
    AutoTocBuilder(const TreeNode* root, const QString& sourceFolder,
                   const std::function<void(const QString& path)>& pageRead)
        : m_root(root), m_sourceFolder(sourceFolder), m_pageRead(pageRead), m_pages(Pages(root)),
          m_titles(
              qsizetype(m_pages.size()), Threads(), [this](qsizetype i) { return TitleOf(*m_pages[i]); },
              PagesPerRun * 4 * Threads(), {}, PagesPerRun)
    {}

    void Build(TreeModel& toc, TreeNode* top) { Level(m_root, toc, top); }
    QStringList Skipped() const { return m_skipped; }

private:
    // Titles go from thread to thread in runs of pages.
    static constexpr qsizetype PagesPerRun = 16;

    // A page's title; none for a page that is not a regular file, which a
    // pipe or a device could hold the run for good, nor for one that cannot
    // be read, which says why instead.
    struct Title {
        std::optional<QString> Text;
        QString Failure;
    };

    // Keeps the thread count at one or more, as the look-ahead is multiplied by it.
    static int Threads() { return std::max(1, QThread::idealThreadCount()); }

    static std::vector<const TreeNode*> Pages(const TreeNode* root)
    {
        std::vector<const TreeNode*> pages;
        CollectAutoTocPages(root, pages);
        return pages;
    }

    // Runs on the worker threads while Level walks the same nodes, so the source tree must not
    // change during a build. An Error becomes part of the result, so one bad page does not end the
    // run.
    static Title TitleOf(const TreeNode& page)
    {
        const QString path = page.Cell(SourceColumn::RealPath).Text();
        if (IsOtherThanFile(path))
            return {};
        try {
            return {AutoTitle(path, page.Cell(SourceColumn::Source).Text()), {}};
        } catch (const Error& error) {
            return {std::nullopt, error.message()};
        }
    }

    // Walks the file tree depth first and makes the entries on the calling thread; only the titles
    // come from the workers.
    void Level(const TreeNode* folder, TreeModel& toc, TreeNode* entry)
    {
        for (int row = 0; row < folder->ChildCount(); ++row) {
            const TreeNode* child = folder->Child(row);
            const QString path = child->Cell(SourceColumn::RealPath).Text();
            if (IsAutoTocPage(*child)) {
                AddPage(toc, entry, path);
            } else if (child->HasChildren()) {
                // The group is made before it is known whether any page below can be read. Its
                // children are finished first, so an empty inner folder is already gone when the
                // outer one is tested.
                TreeNode* group = AddEntry(toc, entry, child->Cell(SourceColumn::Source).Text(), QString());
                Level(child, toc, group);
                if (!group->HasChildren())
                    toc.Delete(group);  // a folder without pages, however deep
            }
        }
    }

    // A page that cannot be read gets no entry; its failure is kept.
    void AddPage(TreeModel& toc, TreeNode* entry, const QString& path)
    {
        // Titles are matched to pages by count alone. For page a, a folder holding b, then page c,
        // both walks give 0, 1 and 2; a page skipped in just one of them would shift each later
        // title.
        const Title title = m_titles.Take(m_taken++);
        // A page that is not a regular file has neither text nor failure, so it gets no entry and
        // is not reported as skipped.
        if (title.Text)
            AddEntry(toc, entry, *title.Text, RelativePath(path, m_sourceFolder));
        else if (!title.Failure.isEmpty())
            m_skipped << title.Failure;
        // Called for skipped pages too, so a caller counting the calls sees them advance for each
        // page taken.
        if (m_pageRead)
            m_pageRead(path);
    }

    const TreeNode* m_root;
    const QString& m_sourceFolder;
    const std::function<void(const QString& path)>& m_pageRead;
    // Must be declared before m_titles: members are initialized in this order, and the workers use
    // the list and its size.
    const std::vector<const TreeNode*> m_pages;
    OrderedWorkers<Title> m_titles;
    qsizetype m_taken = 0;
    QStringList m_skipped;
};

void CleanUp(TreeModel& toc)
{
    const int firstCount = toc.NodeCount();
    // Starts at 1 so that the top entry stays even when nothing is below it. The node count is
    // read again on each pass because deletions shrink it.
    for (int position = 1; position < firstCount && position < toc.NodeCount();) {
        TreeNode* entry = toc.NodeAt(position);
        const QString path = entry->Cell(TocColumn::ResPath).Text();
        WriteLog(entry->Cell(TocColumn::Toc).Text() + u'|' + path + u' ' + QString::number(position));
        WriteLog(QStringLiteral("has children ") + BoolToText(entry->HasChildren()));
        WriteLog(QStringLiteral("Nodes count") + QString::number(toc.NodeCount()));
        if (!entry->HasChildren() && path.isEmpty()) {
            WriteLog(QStringLiteral("delete"));
            toc.Delete(entry);  // the next entry moves into this position
        } else {
            ++position;
        }
    }
}

}  // namespace

TreeNode* AddTocRoot(TreeModel& toc)
{
    TreeNode* root = toc.AddChild(nullptr);
    toc.SetCell(root, TocColumn::Toc, QStringLiteral("eBook"));
    return root;
}

TreeNode* TocInsert(TreeModel& toc, TreeNode* focused)
{
    // An entry is never inserted beside the top entry: with that or nothing focused, the new one
    // goes below it.
    TreeNode* entry = !focused || focused->Level() == 0 ? toc.AddChild(TopEntry(toc)) : toc.InsertBefore(focused);
    toc.SetCell(entry, TocColumn::Toc, NewEntryTitle);
    return entry;
}

TreeNode* TocAddChild(TreeModel& toc, TreeNode* focused)
{
    if (!focused)
        return nullptr;
    TreeNode* entry = toc.AddChild(focused);
    toc.SetCell(entry, TocColumn::Toc, NewEntryTitle);
    return entry;
}

bool TocDelete(TreeModel& toc, TreeNode* focused)
{
    if (!focused || focused->Level() == 0)
        return false;
    toc.Delete(focused);
    return true;
}

void TocClear(TreeModel& toc)
{
    toc.Clear();
    AddTocRoot(toc);
}

void TocMoveUp(TreeModel& toc, TreeNode* focused)
{
    // Moving up past the top entry is impossible: a first child stays.
    if (focused && focused->Level() > 0 && focused->Row() > 0)
        toc.Move(focused, focused->Parent(), focused->Row() - 1);
}

void TocMoveDown(TreeModel& toc, TreeNode* focused)
{
    if (!focused || focused->Level() == 0)
        return;
    // The destination row is counted with the entry still in its place. Of three siblings, row 0
    // moves to min(2, 3) = 2, before the third, and ends up second; row 1 moves to min(3, 3) = 3,
    // the end.
    const int siblings = toc.ChildCount(focused->Parent());
    if (focused->Row() + 1 >= siblings)
        return;
    // Moves before the child now two places down, or to the end.
    toc.Move(focused, focused->Parent(), std::min(focused->Row() + 2, siblings));
}

void TocMoveTop(TreeModel& toc, TreeNode* focused)
{
    if (focused)
        toc.Move(focused, focused->Parent(), 0);
}

void TocMoveBottom(TreeModel& toc, TreeNode* focused)
{
    // The child count is one past the last row, which stands for the end, as in TocMoveDown.
    if (focused)
        toc.Move(focused, focused->Parent(), toc.ChildCount(focused->Parent()));
}

bool TocCellEditable(const TreeModel& toc, const TreeNode* node, int column)
{
    // Only the page path of the top entry is locked; its title can be edited, and a null node
    // counts as editable.
    return !(node && node->FlatPosition() == 0 && column == toc.ColumnIndex(TocColumn::ResPath));
}

TreeNode* TocDropFile(TreeModel& toc, TreeNode* target, const QString& realPath, const QString& sourceName,
                      const QString& sourceFolder)
{
    TreeNode* entry = AddEntry(toc, target ? target : TopEntry(toc), QString(), RelativePath(realPath, sourceFolder));
    const QString suffix = QFileInfo(realPath).suffix();
    if (suffix == u"html" || suffix == u"htm") {
        // Decoded as "Auto TOC" decodes it, so both show the same title.
        toc.SetCell(entry, TocColumn::Toc, ReadHtmlTitle(ReadPage(realPath)));
    } else {
        toc.SetCell(entry, TocColumn::Toc, sourceName);
    }
    return entry;
}

bool IsAutoTocPage(const TreeNode& fileNode)
{
    // The suffix is lowered first, so "INDEX.HTM" counts as a page, but only while its Include
    // cell is set.
    const QString suffix = QFileInfo(fileNode.Cell(SourceColumn::RealPath).Text()).suffix().toLower();
    return (suffix == u"html" || suffix == u"htm") && fileNode.Cell(SourceColumn::Include).IsTrue();
}

int AutoTocPageCount(const TreeModel& sourceTree)
{
    const auto nodes = sourceTree.Nodes();
    return int(std::count_if(nodes.begin(), nodes.end(), [](const TreeNode* node) { return IsAutoTocPage(*node); }));
}

QStringList AutoToc(const TreeModel& sourceTree, TreeModel& toc, const QString& sourceFolder,
                    const std::function<void(const QString& path)>& pageRead)
{
    // Clearing also makes the top entry anew, which Build needs as its parent, so the contents
    // hold that one entry even when the source tree is empty.
    TocClear(toc);
    QStringList skipped;
    if (sourceTree.NodeCount() > 0) {
        AutoTocBuilder builder(sourceTree.NodeAt(0), sourceFolder, pageRead);
        builder.Build(toc, toc.NodeAt(0));
        skipped = builder.Skipped();
    }
    CleanUp(toc);
    return skipped;
}

}  // namespace pw
