// "Auto TOC" with the window kept alive: the pages are read on a worker
// thread while a modal progress dialog counts them and offers "Cancel".
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace pw {

class TreeModel;

// What runs on the worker: AutoToc, or a stand-in with its contract; it
// answers the pages it left out, and why.
using AutoTocRoutine =
    std::function<QStringList(const TreeModel& sourceTree, TreeModel& toc, const QString& sourceFolder,
                              const std::function<void(const QString& path)>& pageRead)>;

// The two ways of "Auto TOC": the folders of the file tree (AutoToc), or the
// links from the start page (LinksToc).
enum class TocWay { ByFolders, ByLinks };
AutoTocRoutine TocRoutine(TocWay way);

// Builds the table of contents of `sourceTree` (see AutoToc) into a new tree
// and answers it; answers null when the author cancelled. The worker reads a
// copy of `sourceTree` taken at the call, so the tree may change meanwhile;
// still, the window takes no input from the first moment of the run, and the
// progress dialog appears over `parent` when the run takes longer than a
// moment. "Cancel", or Escape pressed anywhere, ends the run at once: a
// worker still inside a page finishes on its own and its result is dropped.
// The pages left out because they cannot be read go to `skipped` when given.
// GUI thread only.
std::unique_ptr<TreeModel> RunAutoToc(QWidget* parent, const TreeModel& sourceTree, const QString& sourceFolder,
                                      AutoTocRoutine routine = {}, QStringList* skipped = nullptr);

}  // namespace pw
