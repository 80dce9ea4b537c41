// Work over many pages with the window kept alive: the work runs on a worker
// thread while a modal progress dialog counts the pages and offers "Cancel".
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace pw {

// Told after each page; throws to end the work once the author cancelled.
using PageTick = std::function<void()>;

// Runs `work` on a worker thread; the dialog (object name `dialogName`,
// title `title`) appears over `parent` when the run takes longer than a
// moment and counts the ticks out of `pages`. Answers false when the author
// cancelled; rethrows what `work` threw otherwise. GUI thread only; whatever
// `work` reads must not change until the call returns (the dialog blocks
// the window's input meanwhile).
bool RunOverPages(QWidget* parent, const QString& dialogName, const QString& title, int pages,
                  const std::function<void(const PageTick& tick)>& work);

}  // namespace pw
