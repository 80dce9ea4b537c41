// "Auto TOC" by links from the start page: the contents in the order the
// site's own pages lead a reader through it.
#pragma once

#include <QString>
#include <functional>

namespace pw {

class TreeModel;

// Replaces the contents by a top entry and below it: the start page, then
// the pages it leads to, each with the pages it leads to below it, and a
// last "Other pages" entry holding the pages never reached, by folder.
// A page leads to the pages its navigation (<nav>, role="navigation") links
// to when that holds at least as many of its links as the rest of the page,
// else to those of the rest; in-page jumps, links back to the start page,
// and links found on most pages (headers and footers), do not count. The pages are claimed breadth-first,
// each once, by the nearest page to the start that leads to it; a page other
// than the start page claims only pages in its own folder or below it.
// Children keep the order of their links; a chain of pages each leading to
// one page (a run of "next" links) is one level, in order. Titles are page titles, without a
// suffix most of them share ("Intro - My Site"), else file names.
// `pageRead` is told each page read. Unreadable pages become entries
// without links. Never throws Error.
void LinksToc(const TreeModel& sourceTree, TreeModel& toc, const QString& sourceFolder,
              const std::function<void(const QString& path)>& pageRead = {});

// Of `titles`, the ending after a separator (" - ", " | ", " — ", " – ",
// " :: ") that more than half of them share, separator included; empty when
// none does.
QString SharedTitleSuffix(const QStringList& titles);

}  // namespace pw
