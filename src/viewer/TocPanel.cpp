// Table of contents: the tree model shown as a tree view.
#include "viewer/TocPanel.h"

#include "tree/TocTree.h"
#include "tree/TreeModel.h"

#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

namespace pw::viewer {

namespace {

// Copies a tree of titles and paths into a Qt item model and turns clicks on it into OpenEntry
// signals. Each item carries its path under PathRole: Activate reads it to open a page, and
// FindPath compares it to find the entry of the page on show. The model is filled once, in the
// constructor.
constexpr int PathRole = Qt::UserRole + 1;

// A null `parent` asks for the top-level rows. appendRow gives each item to `into`, so the model
// ends up owning the whole copy.
void AddChildren(const TreeModel& toc, const TreeNode* parent, QStandardItem* into)
{
    for (int row = 0; row < toc.ChildCount(parent); ++row) {
        const TreeNode* node = toc.Child(parent, row);
        auto* item = new QStandardItem(node->Cell(TocColumn::Toc).Text());
        item->setEditable(false);
        item->setData(node->Cell(TocColumn::ResPath).Text(), PathRole);
        item->setToolTip(item->text());
        into->appendRow(item);
        AddChildren(toc, node, item);
    }
}

// left() answers the whole string for a negative count, so a path with no # is kept whole. For
// example, docs/a.html#top becomes docs\a.html.
QString WithoutFragment(const QString& path)
{
    return path.left(path.indexOf(u'#')).replace(u'/', u'\\');
}

}  // namespace

TocPanel::TocPanel(const TreeModel& toc, QWidget* parent) : QWidget(parent), m_view(new QTreeView(this))
{
    setObjectName(QStringLiteral("tocPanel"));
    m_view->setObjectName(QStringLiteral("tvToc"));
    AddChildren(toc, nullptr, m_model.invisibleRootItem());
    m_view->setModel(&m_model);
    for (int row = 0; row < m_model.rowCount(); ++row)
        m_view->expand(m_model.index(row, 0));
    m_view->header()->hide();
    m_view->setUniformRowHeights(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &QTreeView::clicked, this, &TocPanel::Activate);
    connect(m_view, &QTreeView::activated, this, &TocPanel::Activate);
}

void TocPanel::Activate(const QModelIndex& index)
{
    const QString path = index.data(PathRole).toString();
    if (!path.isEmpty())
        emit OpenEntry(path);
}

// Tests an entry before its children, and those before the next sibling. `entryName` must already
// have been through WithoutFragment, since only the stored path is converted here.
QModelIndex TocPanel::FindPath(const QString& entryName, const QModelIndex& parent) const
{
    for (int row = 0; row < m_model.rowCount(parent); ++row) {
        const QModelIndex index = m_model.index(row, 0, parent);
        if (WithoutFragment(index.data(PathRole).toString()).compare(entryName, Qt::CaseInsensitive) == 0)
            return index;
        if (const QModelIndex found = FindPath(entryName, index); found.isValid())
            return found;
    }
    return {};
}

void TocPanel::ShowCurrent(const QString& entryName)
{
    // Entries without a page must not match a page outside the book.
    const QString path = WithoutFragment(entryName);
    const QModelIndex found = path.isEmpty() ? QModelIndex() : FindPath(path, {});
    if (!found.isValid()) {
        m_view->clearSelection();
        return;
    }
    // Making an entry current emits neither clicked nor activated, so this does not open the page
    // again.
    m_view->setCurrentIndex(found);
    m_view->scrollTo(found);
}

}  // namespace pw::viewer
