// "Auto TOC" with the window kept alive: the pages are read on a worker
// thread while a modal progress dialog counts them and offers "Cancel".
#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace pw {

class TreeModel;

// The two ways of "Auto TOC": the folders of the file tree (AutoToc), or the
// links from the start page (LinksToc).
enum class TocWay { ByFolders, ByLinks };

// Builds the table of contents of `sourceTree` the way asked into a new tree
// and answers it; answers null when the author cancelled. The progress dialog
// appears over `parent` when the run takes longer than a moment. Throws the
// Error of a page that cannot be read or decoded. GUI thread only; the worker
// reads `sourceTree`, which must not change until the call returns (the
// dialog blocks the window's input meanwhile).
std::unique_ptr<TreeModel> RunAutoToc(QWidget* parent, const TreeModel& sourceTree, const QString& sourceFolder,
                                      TocWay way = TocWay::ByFolders);

}  // namespace pw
