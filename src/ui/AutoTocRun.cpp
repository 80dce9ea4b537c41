// "Auto TOC" on a worker thread with a progress dialog.
#include "ui/AutoTocRun.h"

#include "project/ReadingOrder.h"
#include "project/TocEditing.h"
#include "project/TocTree.h"
#include "tree/TreeModel.h"
#include "ui/PageRun.h"

namespace pw {

std::unique_ptr<TreeModel> RunAutoToc(QWidget* parent, const TreeModel& sourceTree, const QString& sourceFolder,
                                      TocWay way)
{
    std::unique_ptr<TreeModel> toc = NewTocTree();
    const bool done = RunOverPages(parent, QStringLiteral("dlgAutoToc"), QStringLiteral("Auto TOC"),
                                   AutoTocPageCount(sourceTree), [&](const PageTick& tick) {
                                       const auto pageRead = [&](const QString&) { tick(); };
                                       if (way == TocWay::ByLinks)
                                           LinksToc(sourceTree, *toc, sourceFolder, pageRead);
                                       else
                                           AutoToc(sourceTree, *toc, sourceFolder, pageRead);
                                   });
    return done ? std::move(toc) : nullptr;
}

}  // namespace pw
