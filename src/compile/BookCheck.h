// The book checker: what in a source folder will not work in the book, found
// before the compile. docs/check.md describes every finding.
#pragma once

#include "page/SearchText.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

namespace pw {

class TreeModel;

enum class Severity { Note, Warning, Error };

struct CheckFinding {
    Severity Level = Severity::Warning;
    QString Code;  // "missing", "fragment", ... (docs/check.md)
    QString Page;  // the file it is found in, below the source folder; empty for a contents entry
    int Line = 0;  // 1-based; 0 for the whole file; a contents entry's place for a contents finding
    QString Reference;  // the address as written, or the file or entry concerned
    QString Reason;  // one line
    // For a reference, the file it leads to below the source folder (or the
    // address, when it leads nowhere there); else empty.
    QString Target{};
};

struct CheckInput {
    const TreeModel* SourceTree = nullptr;  // required
    QString SourceFolder;
    QString StartPage;  // entry name from the settings; the tree's mark comes first
    const TreeModel* Toc = nullptr;  // may be null
    // When given, the search texts of the searched pages in UTF-8 are kept
    // here, by real path, for the compile that follows to take; up to
    // KnownSearchTextsMaxBytes of text.
    KnownSearchTexts* KeepSearchTexts = nullptr;
    // The author the book's About dialog names: still the maker of this
    // program is a warning. Not checked when empty.
    QString Author{};
};

struct CheckReport {
    std::vector<CheckFinding> Findings;  // by file in tree order, then line; contents and book findings last
    int Files = 0;  // included files
    int Pages = 0;  // included pages read
    bool Stopped = false;  // progress answered stop; the findings are partial

    int Count(Severity level) const;
};

// Told the pages read so far and how many there are; answers false to stop.
using CheckProgress = std::function<bool(int done, int total)>;

// Reads every included page (one at a time, decoded as the compile decodes
// it) and style sheet of the tree, and reports what the book will lack or
// the viewer will block. Memory holds each page's anchors and links to other
// pages, and a page's text after it is read only for KeepSearchTexts.
// Never throws; files that
// cannot be read become findings. Reentrant; reads `input` only.
CheckReport CheckBook(const CheckInput& input, const CheckProgress& progress = {});

// "error", "warning" or "note".
QString SeverityName(Severity level);

// One finding as a terminal line: "page:line: warning: reason (code): reference".
QString FindingLine(const CheckFinding& finding);

// The findings of one cause: one code and, for references, one target.
struct FindingGroup {
    Severity Level = Severity::Warning;
    QString Code;
    QString Target;  // the target of grouped references; empty for a group of files
    std::vector<int> Findings;  // places in the report's findings, in order
};

// The report's findings grouped by cause, most severe first, then the
// largest; groups of equal size in the order met.
std::vector<FindingGroup> GroupFindings(const CheckReport& report);

// One group as one line: the finding's own line for a group of one, else
// "whatsnew/changelog.html: warning: no file ... (missing), linked from 1,451 places"
// or "unreachable: warning: no page links here ... (unreachable), 12 files".
QString GroupLine(const CheckReport& report, const FindingGroup& group);

// The report as the stable JSON document that docs/check.md describes.
QJsonObject CheckReportToJson(const CheckReport& report);

}  // namespace pw
