// The reading-order walk: every page read once for its links and title,
// then the claims made in memory.
#include "project/ReadingOrder.h"

#include "compile/BookLinks.h"
#include "compile/SourceTree.h"
#include "project/TocEditing.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"

#include <QHash>
#include <algorithm>
#include <deque>

namespace pw {

namespace {

struct PageNode {
    QString Title;
    std::vector<int> Navigation;  // linked pages, first link each, in document order
    std::vector<int> Text;  // the same outside the navigation
    std::vector<int> Children;  // the pages it claimed
    bool Claimed = false;
};

// A link "found on most pages" is a header or footer: linked from more than
// half of the pages, and from at least four, more than the start page and a
// page's two neighbours in a chain of "back" and "next" links.
bool IsRepeated(int linkingPages, int pageCount)
{
    return linkingPages >= 4 && linkingPages * 2 > pageCount;
}

QString FolderOf(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    return slash < 0 ? QString() : name.left(slash + 1);
}

class ReadingOrder {
public:
    ReadingOrder(const TreeModel& sourceTree, const QString& sourceFolder)
        : m_tree(sourceTree), m_files(sourceTree, sourceFolder), m_pages(m_files.Files().size())
    {
        for (int i = 0; i < int(m_files.Files().size()); ++i)
            m_byPath.insert(m_files.Files()[i].RealPath, i);
        for (const TreeNode* node : m_tree.Nodes())
            if (node->FlatPosition() > 0 && node->Cell(SourceColumn::StartPage).IsTrue())
                m_startPaths.insert(node->Cell(SourceColumn::RealPath).Text(), true);
    }

    void Read(const std::function<void(const QString&)>& pageRead)
    {
        std::vector<int> pages;
        QStringList paths;
        for (int i = 0; i < int(m_pages.size()); ++i) {
            if (IsBookPage(i)) {
                pages.push_back(i);
                paths << m_files.Files()[i].RealPath;
            }
        }
        ReadPagesInOrder(paths, [&](int place, PageFile& file) {
            ReadOne(pages[place], file);
            ++m_pageCount;
            if (pageRead)
                pageRead(paths[place]);
            return true;
        });
        DropRepeated(&PageNode::Navigation);
        DropRepeated(&PageNode::Text);
    }

    void Claim(int start)
    {
        // A way back to the start page leads nowhere new.
        for (PageNode& page : m_pages) {
            std::erase(page.Navigation, start);
            std::erase(page.Text, start);
        }
        std::deque<int> queue{start};
        m_pages[start].Claimed = true;
        while (!queue.empty()) {
            const int page = queue.front();
            queue.pop_front();
            const PageNode& node = m_pages[page];
            const std::vector<int>& leads = !node.Navigation.empty() && node.Navigation.size() >= node.Text.size()
                                                ? node.Navigation
                                                : node.Text;
            const QString folder = FolderOf(m_files.Files()[page].Name);
            for (int target : leads) {
                if (m_pages[target].Claimed || (page != start && !m_files.Files()[target].Name.startsWith(folder)))
                    continue;
                m_pages[target].Claimed = true;
                m_pages[page].Children.push_back(target);
                queue.push_back(target);
            }
        }
    }

    void Emit(TreeModel& toc, int start)
    {
        TreeNode* top = toc.NodeAt(0);
        const QString suffix = SharedSuffix();
        if (start >= 0) {
            AddPage(toc, top, start, suffix);
            EmitChildren(toc, top, start, suffix);
        }
        TreeNode* others = nullptr;
        if (m_tree.NodeCount() > 0)
            GroupOthers(toc, m_tree.NodeAt(0), top, others, nullptr, suffix);
    }

    // The marked start page, else the one the compile would mark.
    int StartPage() const
    {
        for (int i = 0; i < int(m_pages.size()); ++i)
            if (IsBookPage(i) && m_startPaths.contains(m_files.Files()[i].RealPath))
                return i;
        const TreeNode* automatic = AutomaticStartPage(m_tree);
        const int index = automatic ? m_byPath.value(automatic->Cell(SourceColumn::RealPath).Text(), -1) : -1;
        return index >= 0 && IsBookPage(index) ? index : -1;
    }

private:
    // Links are counted apart in the navigation and in the text: a link that
    // most pages carry in their navigation bar may still be a chapter the
    // start page lists in its text.
    void DropRepeated(std::vector<int> PageNode::*links)
    {
        std::vector<int> linkingPages(m_pages.size(), 0);
        for (const PageNode& page : m_pages)
            for (int target : page.*links)
                ++linkingPages[target];
        for (PageNode& page : m_pages)
            std::erase_if(page.*links, [&](int t) { return IsRepeated(linkingPages[t], m_pageCount); });
    }

    bool IsBookPage(int i) const { return m_files.Files()[i].Included && m_files.Files()[i].IsPage; }

    void ReadOne(int index, const PageFile& file)
    {
        PageNode& page = m_pages[index];
        page.Title = file.Links.Title;
        for (const PageReference& reference : file.Links.References) {
            if (reference.Kind == ReferenceKind::Resource && !reference.IsFrame)
                continue;
            const ResolvedReference target = ResolveReference(m_files, index, reference.Url, reference.Kind);
            if (target.Kind != TargetKind::Book || target.SamePage || !IsBookPage(target.File))
                continue;
            std::vector<int>& links = reference.InNavigation ? page.Navigation : page.Text;
            if (std::find(links.begin(), links.end(), target.File) == links.end())
                links.push_back(target.File);
        }
    }

    QString SharedSuffix() const
    {
        QStringList titles;
        for (int i = 0; i < int(m_pages.size()); ++i)
            if (IsBookPage(i))
                titles << m_pages[i].Title;
        return SharedTitleSuffix(titles);
    }

    QString TitleOf(int index, const QString& suffix) const
    {
        QString title = m_pages[index].Title;
        if (!suffix.isEmpty() && title.endsWith(suffix) && title.size() > suffix.size())
            title.chop(suffix.size());
        if (title.trimmed().isEmpty())
            title = m_files.Files()[index].Name.section(u'/', -1);
        return title;
    }

    TreeNode* AddPage(TreeModel& toc, TreeNode* parent, int index, const QString& suffix)
    {
        TreeNode* entry = toc.AddChild(parent);
        toc.SetCell(entry, TocColumn::Toc, TitleOf(index, suffix));
        toc.SetCell(entry, TocColumn::ResPath, EntryName(index));
        return entry;
    }

    QString EntryName(int index) const
    {
        QString name = m_files.Files()[index].Name.toLower();
        return name.replace(u'/', u'\\');
    }

    // A chain of "next" links (a page leading to one page that leads to one
    // page ...) stays at one level, each page after the one before it,
    // rather than a staircase as deep as the book is long.
    bool ContinuesChain(int page, bool inChain) const
    {
        const std::vector<int>& children = m_pages[page].Children;
        return children.size() == 1 && (inChain || m_pages[children.front()].Children.size() == 1);
    }

    // Without recursion: a book may hold long runs of pages.
    void EmitChildren(TreeModel& toc, TreeNode* parent, int page, const QString& suffix)
    {
        struct Pending {
            TreeNode* Holder;
            int Page;
            bool InChain;
        };
        std::vector<Pending> pending;
        for (auto child = m_pages[page].Children.rbegin(); child != m_pages[page].Children.rend(); ++child)
            pending.push_back({parent, *child, false});
        while (!pending.empty()) {
            const Pending next = pending.back();
            pending.pop_back();
            TreeNode* entry = AddPage(toc, next.Holder, next.Page, suffix);
            const std::vector<int>& children = m_pages[next.Page].Children;
            if (ContinuesChain(next.Page, next.InChain)) {
                pending.push_back({next.Holder, children.front(), true});
                continue;
            }
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                pending.push_back({entry, *child, false});
        }
    }

    bool HasUnreached(const TreeNode* folder) const
    {
        for (int row = 0; row < folder->ChildCount(); ++row) {
            const TreeNode* child = folder->Child(row);
            const int index = IndexOf(child);
            if ((index >= 0 && !m_pages[index].Claimed) || (child->HasChildren() && HasUnreached(child)))
                return true;
        }
        return false;
    }

    // The unreached pages below file tree node `folder`, in `group` or, at
    // the top, in "Other pages", which is made on the first one; folder
    // entries are made only where such pages are.
    void GroupOthers(TreeModel& toc, const TreeNode* folder, TreeNode* top, TreeNode*& others, TreeNode* group,
                     const QString& suffix)
    {
        for (int row = 0; row < folder->ChildCount(); ++row) {
            const TreeNode* child = folder->Child(row);
            const int index = IndexOf(child);
            if (index >= 0 && !m_pages[index].Claimed) {
                AddPage(toc, group ? group : Others(toc, top, others), index, suffix);
            } else if (child->HasChildren() && HasUnreached(child)) {
                TreeNode* entry = toc.AddChild(group ? group : Others(toc, top, others));
                toc.SetCell(entry, TocColumn::Toc, child->Cell(SourceColumn::Source).Text());
                GroupOthers(toc, child, top, others, entry, suffix);
            }
        }
    }

    static TreeNode* Others(TreeModel& toc, TreeNode* top, TreeNode*& others)
    {
        if (!others) {
            others = toc.AddChild(top);
            toc.SetCell(others, TocColumn::Toc, QStringLiteral("Other pages"));
        }
        return others;
    }

    // The page a file tree node stands for, or -1.
    int IndexOf(const TreeNode* node) const
    {
        if (node->HasChildren())
            return -1;
        const int index = m_byPath.value(node->Cell(SourceColumn::RealPath).Text(), -1);
        return index >= 0 && IsBookPage(index) ? index : -1;
    }

    const TreeModel& m_tree;
    BookFileIndex m_files;
    std::vector<PageNode> m_pages;
    QHash<QString, int> m_byPath;
    QHash<QString, bool> m_startPaths;
    int m_pageCount = 0;
};

}  // namespace

QString SharedTitleSuffix(const QStringList& titles)
{
    static const QStringList separators = {u" - "_qs, u" | "_qs, u" \u2014 "_qs, u" \u2013 "_qs, u" :: "_qs};
    QHash<QString, int> counts;
    for (const QString& title : titles) {
        qsizetype at = -1;
        for (const QString& separator : separators)
            at = std::max(at, title.lastIndexOf(separator));
        if (at > 0)
            ++counts[title.mid(at)];
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() * 2 > titles.size())
            return it.key();
    return QString();
}

void LinksToc(const TreeModel& sourceTree, TreeModel& toc, const QString& sourceFolder,
              const std::function<void(const QString& path)>& pageRead)
{
    TocClear(toc);
    ReadingOrder order(sourceTree, sourceFolder);
    order.Read(pageRead);
    const int start = order.StartPage();
    if (start >= 0)
        order.Claim(start);
    order.Emit(toc, start);
}

}  // namespace pw
