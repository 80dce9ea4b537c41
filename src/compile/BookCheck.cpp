// The checker: one pass over the included files, then the contents and the
// pages reached from the start page.
#include "compile/BookCheck.h"

#include "app/AppConstants.h"
#include "base/SysUtils.h"
#include "compile/BookLinks.h"
#include "compile/CompileChecks.h"
#include "compile/MakeBook.h"
#include "compile/SourceTree.h"
#include "page/PageParse.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QLocale>
#include <algorithm>
#include <deque>

namespace pw {

namespace {

// A finding with its sort key beside it: CheckFinding carries only the file's name, which does not
// tell the tree order. Run sorts on Order and then drops it.
struct Sorted {
    CheckFinding Finding;
    int Order;  // the file's place in the tree; contents and book findings after the files
};

// A fragment to look for in a page not read yet.
struct PendingAnchor {
    // The linking file, an index into the book's files; line and address are as found there. A
    // finding goes to this file. The page that should hold the anchor is given by the slot of
    // m_pending the entry waits in.
    int From;
    int Line;
    QString Url;
    QString Fragment;
};

QString AnchorsReason(const QString& fragment, const QString& page)
{
    return QStringLiteral("no id or name \"%1\" in %2").arg(fragment, page);
}

// Works on files by their index in m_files, which the per-file vectors share. The steps build on
// each other: CheckFiles fills m_problem, ReadFiles needs it and fills anchors and edges,
// CheckContents gathers its roots, and CheckReach walks from these. An object serves one Run,
// since the findings are moved out at the end and the state is not reset.
class Checker {
public:
    // Keeps references to both arguments, so they must outlive the object. The tree pointer is
    // followed at once and must not be null.
    Checker(const CheckInput& input, const CheckProgress& progress)
        : m_input(input), m_progress(progress), m_files(*input.SourceTree, input.SourceFolder)
    {
        // One slot for each file of the tree, the excluded ones too, so that an index from m_files
        // or ResolveReference fits these vectors without a range check.
        const auto count = m_files.Files().size();
        m_anchors.resize(count);
        m_read.assign(count, false);
        m_pending.resize(count);
        m_edges.resize(count);
        m_problem.resize(count);
    }

    CheckReport Run()
    {
        CheckReport report;
        // Comes before the reading, which passes over the files that get a reason in m_problem
        // here.
        CheckFiles(report);
        if (!ReadFiles(report)) {
            // A stopped run goes without the checks below: while pages are unread their links are
            // unknown, and CheckReach would call pages unreachable that an unread page links to.
            // What was found so far is still sorted and returned.
            report.Stopped = true;
        } else {
            // Must come before CheckReach, which starts its walk from the roots gathered here.
            CheckContents();
            CheckReach();
            CheckAuthor();
        }
        std::stable_sort(m_findings.begin(), m_findings.end(), [](const Sorted& a, const Sorted& b) {
            return a.Order != b.Order ? a.Order < b.Order : a.Finding.Line < b.Finding.Line;
        });
        for (Sorted& sorted : m_findings)
            report.Findings.push_back(std::move(sorted.Finding));
        return report;
    }

private:
    const BookFile& File(int index) const { return m_files.Files().at(index); }
    int BookOrder() const { return int(m_files.Files().size()); }

    // With a file index the finding is named after that file and sorted at its place. With -1 the
    // page stays empty and the order is the file count: in a tree of 40 files that is 40, one past
    // the last index.
    void Add(Severity level, const QString& code, int file, int line, const QString& reference, const QString& reason)
    {
        const QString page = file >= 0 && file < BookOrder() ? File(file).Name : QString();
        m_findings.push_back({{level, code, page, line, reference, reason}, file < 0 ? BookOrder() : file});
    }

    // What the compile would refuse or leave out, found from the file system
    // alone, in the words the compile uses.
    void CheckFiles(CheckReport& report)
    {
        QStringList included;
        // Leads from the paths FileProblems reports back to file indexes. Of two entries with the
        // same path, the later index stays.
        QHash<QString, int> byPath;
        qint64 total = 0;
        for (int i = 0; i < BookOrder(); ++i) {
            const BookFile& file = File(i);
            if (!file.Included)
                continue;
            ++report.Files;
            included << file.RealPath;
            byPath.insert(file.RealPath, i);
            // A warning only: lying outside does not keep the file from being read and checked.
            if (LiesOutside(file.RealPath, m_input.SourceFolder))
                Add(Severity::Warning, "outside-file", i, 0, file.Name, OutsideReason());
            total += QFileInfo(file.RealPath).size();
        }
        const QStringList folders = GetUnreadableFolders(*m_input.SourceTree);
        for (const FileProblem& problem : FileProblems(included, m_input.SourceFolder, folders)) {
            const Severity level = problem.Blocking ? Severity::Error : Severity::Warning;
            const int file = byPath.value(problem.Path, -1);
            // A path that is no included file is treated as a folder. It has no index, so the
            // finding is built by hand with the path below the source folder as its page; Add with
            // -1 would leave the page empty.
            if (file < 0) {
                const QString folder = QDir(m_input.SourceFolder).relativeFilePath(problem.Path);
                m_findings.push_back({{level, problem.Code, folder, 0, folder, problem.Reason}, BookOrder()});
                continue;
            }
            // When the problem names another included file, the finding refers to that file and
            // m_problem stays empty, so this one is still read and links to it are still followed.
            const int earlier = byPath.value(problem.Earlier, -1);
            if (earlier < 0)
                m_problem[file] = problem.Reason;
            Add(level, problem.Code, file, 0, File(earlier < 0 ? file : earlier).Name, problem.Reason);
        }
        // The sum is kept in 64 bits and can pass the limit without wrapping. It concerns no
        // single file, hence the index -1.
        if (total > MaxBookFileSize)
            Add(Severity::Error, "book-too-large", -1, 0, QString(),
                "the included files pass 2 GiB, more than a book can hold");
    }

    // Answers false when the progress callback asked to stop. Style sheets are read in the first
    // loop, so their links to page fragments wait in m_pending; the pages follow in tree order.
    bool ReadFiles(CheckReport& report)
    {
        std::vector<int> pages;
        QStringList paths;
        for (int i = 0; i < BookOrder(); ++i) {
            const BookFile& file = File(i);
            if (!file.Included || !m_problem[i].isEmpty())
                continue;
            if (file.IsPage) {
                pages.push_back(i);
                // Grows in step with `pages`. The callbacks below get a place in these lists and
                // find the file through pages[place]: if files 0 and 2 are the pages, place 1 is
                // file 2.
                paths << file.RealPath;
            } else if (IsStyleSheet(file.Name)) {
                ReadStyleSheet(i);
            }
        }
        KnownSearchTexts* const keep = m_input.KeepSearchTexts;
        // Adds up the text sizes of the pages offered, kept or not. It never shrinks, so after the
        // first page that passes the limit no later page is kept, however small.
        qsizetype kept = 0;
        return ReadPagesInOrder(
            paths,
            [&](int place, PageFile& page) {
                // Set only where the last callback below asked for the text, and that needs
                // `keep`, so `keep` is not null where the text is stored.
                const PageText* text = page.SearchText ? &page.SearchText->Text : nullptr;
                if (text && (kept += text->Title.size() + text->Body.size()) <= KnownSearchTextsMaxBytes)
                    keep->insert(paths[place], std::move(*page.SearchText));
                CheckPage(pages[place], page);
                ++report.Pages;
                // The page is counted before the call, so the last of 12 pages reports 12 of 12.
                // Without a callback the reading runs to the end. A stop at the last page still
                // marks the report as stopped.
                return !m_progress || m_progress(report.Pages, int(pages.size()));
            },
            [&](int place) { return keep && File(pages[place]).Searched; });
    }

    static bool IsStyleSheet(const QString& name)
    {
        return name.endsWith(QLatin1StringView(".css"), Qt::CaseInsensitive);
    }

    void Unreadable(int index, const QString& why)
    {
        Add(Severity::Error, "unreadable", index, 0, File(index).Name, QStringLiteral("cannot be read: %1").arg(why));
    }

    // The order matters: anchors first, then the mark in m_read, then the fragments waiting for
    // this page, and last its own references. These may point to ids of the page itself, and
    // CheckReference looks them up at once because m_read is already set.
    void CheckPage(int index, const PageFile& page)
    {
        // The page keeps m_read false, so fragments that point into it are not reported: nothing
        // is known of its anchors.
        if (!page.ReadError.isEmpty()) {
            Unreadable(index, page.ReadError);
            return;
        }
        if (page.Undecodable)
            Add(Severity::Warning, "undecodable", index, 0, File(index).Name,
                "its text cannot be decoded in its charset; its links were not checked");
        if (page.Links.Cut)
            Add(Severity::Warning, "large-page", index, 0, File(index).Name,
                "larger than 8 MB: the viewer searches, and this check reads, only its first 8 MB");
        const PageLinks& links = page.Links;
        m_anchors[index].reserve(links.Anchors.size());
        for (const QString& anchor : links.Anchors)
            m_anchors[index].push_back(qHash(anchor));
        // HasAnchor's binary search needs this order. Only hashes are held, one size_t for each
        // anchor; an anchor that exists is found for certain, as equal strings hash alike.
        std::sort(m_anchors[index].begin(), m_anchors[index].end());
        m_read[index] = true;
        // If file 3 links into file 7 before 7 is read, the fragment waits in m_pending[7] and is
        // looked up here; a finding then goes to file 3 and its line. The exchange empties the
        // list, so each entry is checked once.
        for (const PendingAnchor& pending : std::exchange(m_pending[index], {}))
            CheckAnchor(pending.From, pending.Line, pending.Url, index, pending.Fragment);
        for (const PageReference& reference : links.References)
            CheckReference(index, reference);
    }

    void ReadStyleSheet(int index)
    {
        QFile file(File(index).RealPath);
        if (!file.open(QIODevice::ReadOnly)) {
            Unreadable(index, file.errorString());
            return;
        }
        // Takes at most PageParseMaxBytes, so references further on in the sheet are not looked
        // at.
        const QByteArray bytes = file.read(PageParseMaxBytes);
        const QString css = QString::fromUtf8(bytes);
        for (const PageReference& reference : ReadStyleReferences(css))
            CheckReference(index, reference);
    }

    // Ask only once m_read is set for the page. Before that its list is empty and any fragment
    // would seem to be missing.
    bool HasAnchor(int page, const QString& fragment) const
    {
        return std::binary_search(m_anchors[page].begin(), m_anchors[page].end(), qHash(fragment));
    }

    void CheckAnchor(int from, int line, const QString& url, int page, const QString& fragment)
    {
        if (!HasAnchor(page, fragment))
            Add(Severity::Warning, "fragment", from, line, url, AnchorsReason(fragment, File(page).Name));
    }

    // A case that ends the check adds at most one finding and returns. The letter case note does
    // not end it: that link works in the book, so it still counts as an edge and its fragment is
    // still checked.
    void CheckReference(int from, const PageReference& reference)
    {
        const ResolvedReference target = ResolveReference(m_files, from, reference.Url, reference.Kind);
        const QString& url = reference.Url;
        const int line = reference.Line;
        const auto add = [&](Severity level, const char* code, const QString& reason) {
            Add(level, QString::fromLatin1(code), from, line, url, reason);
            // Add has just appended the finding, so back() is that one. GroupFindings groups by
            // this target: for a file of the tree its name on disk, so links written "A.htm" and
            // "a.htm" fall together; else the decoded path; and the address itself where there is
            // no path, as for a network address.
            m_findings.back().Finding.Target = target.Kind == TargetKind::Book ? File(target.File).Name
                                               : target.Path.isEmpty()         ? url
                                                                               : target.Path;
        };
        switch (target.Kind) {
        case TargetKind::Ignored:
            return;
        case TargetKind::Network:
            add(Severity::Warning, "network",
                "loaded from the network, which the book's viewer blocks: put a copy in the source folder");
            return;
        case TargetKind::Missing:
            add(Severity::Warning, "missing", "no file of the source folder has this name");
            return;
        case TargetKind::BadBytes:
            add(Severity::Warning, "missing", "its percent-encoded bytes are no UTF-8 file name");
            return;
        case TargetKind::Folder:
            add(Severity::Warning, "folder", "names a folder; the book opens files only");
            return;
        case TargetKind::Outside:
            add(Severity::Warning, "outside", "leads above the source folder, out of the book");
            return;
        case TargetKind::Book:
            break;
        }
        const BookFile& file = File(target.File);
        // The index knows the files left out of the book too, which lets this be told apart from a
        // missing file.
        if (!file.Included) {
            add(Severity::Warning, "excluded", "the file is left out of the book (its Include mark is off)");
            return;
        }
        // CheckFiles has finished by now, so the reason is known even for a target later in the
        // tree.
        if (!m_problem[target.File].isEmpty()) {
            add(Severity::Warning, "missing", QStringLiteral("the file ") + m_problem[target.File]);
            return;
        }
        // The lookup ignores letter case, so the path as written is compared with the name on
        // disk: "Img/a.htm" for the file "img/a.htm" gives the note.
        if (!target.SamePage && target.Path != file.Name)
            add(Severity::Note, "case",
                QStringLiteral("letter case differs from the file %1: works in the book, not on a Linux web server")
                    .arg(file.Name));
        if (!file.IsPage)
            return;
        // Drops only repeats in a row: targets 4, 4, 7, 4 leave the edges 4, 7, 4. The other
        // repeats do no harm, as CheckReach passes over a page it has already reached.
        if (m_edges[from].empty() || m_edges[from].back() != target.File)
            m_edges[from].push_back(target.File);
        if (target.Fragment.isEmpty())
            return;
        // A link to an earlier page or into the page itself is settled now, a link to a later page
        // when CheckPage gets there.
        if (m_read[target.File])
            CheckAnchor(from, line, url, target.File, target.Fragment);
        else
            m_pending[target.File].push_back({from, line, url, target.Fragment});
    }

    // The file's index, or -1. A start mark counts only if its path is in the index, which holds
    // no folders; the first match in tree order wins, and the name from the settings is tried
    // last. The file found may be an excluded one, so the caller must test that.
    int StartPage() const
    {
        for (const TreeNode* node : m_input.SourceTree->Nodes()) {
            if (node->FlatPosition() > 0 && node->Cell(SourceColumn::StartPage).IsTrue()) {
                const QString path = node->Cell(SourceColumn::RealPath).Text();
                for (int i = 0; i < BookOrder(); ++i)
                    if (File(i).RealPath == path)
                        return i;
            }
        }
        return m_input.StartPage.isEmpty() ? -1 : m_files.Find(m_input.StartPage);
    }

    // Besides reporting, gathers the files that entries open as roots for CheckReach. An entry
    // whose fragment is missing still adds its root, since it opens the page.
    void CheckContents()
    {
        if (!m_input.Toc)
            return;
        for (const TreeNode* entry : m_input.Toc->Nodes()) {
            if (entry->FlatPosition() == 0)
                continue;
            const int place = entry->FlatPosition() + 1;
            const QString path = entry->Cell(TocColumn::ResPath).Text();
            if (path.isEmpty()) {
                // An entry with children can be a mere heading and needs no page.
                if (!entry->HasChildren())
                    Add(Severity::Warning, "contents", -1, place, entry->Cell(TocColumn::Toc).Text(),
                        "the contents entry opens no page");
                continue;
            }
            // Without '#' the position is -1, and left(-1) gives the whole path. In "a.htm#x" it
            // is 5: left(5) gives "a.htm" and mid(6) gives "x".
            const qsizetype hash = path.indexOf(u'#');
            const int file = m_files.Find(path.left(hash));
            if (file < 0 || !File(file).Included) {
                Add(Severity::Warning, "contents", -1, place, path, "the contents entry names no file of the book");
                continue;
            }
            m_contentsRoots.push_back(file);
            const QString fragment = hash < 0 ? QString() : path.mid(hash + 1);
            // The test of m_read spares pages that could not be read, whose anchors are unknown.
            if (!fragment.isEmpty() && File(file).IsPage && m_read[file] && !HasAnchor(file, fragment))
                Add(Severity::Warning, "contents", -1, place, path, AnchorsReason(fragment, File(file).Name));
        }
    }

    // A new project names this program's maker until the author says otherwise.
    void CheckAuthor()
    {
        if (m_input.Author == AppInfo().Company)
            Add(Severity::Warning, "maker-author", -1, 0, m_input.Author,
                QStringLiteral("the About dialog names %1, the maker of %2, as the book's author")
                    .arg(m_input.Author, AppInfo().ProductName));
    }

    // Walks the links breadth first from the contents roots and the start page, then reports the
    // included pages the walk did not meet.
    void CheckReach()
    {
        const int start = StartPage();
        // The walk goes on without a start page, from the contents alone. An excluded start page
        // is queued as well, but it was not read, so it has no edges and leads no further.
        if (start < 0 || !File(start).Included)
            Add(Severity::Warning, "no-start", -1, 0, m_input.StartPage, "the book has no start page");
        std::vector<bool> reached(m_files.Files().size(), false);
        std::deque<int> queue(m_contentsRoots.begin(), m_contentsRoots.end());
        if (start >= 0)
            queue.push_back(start);
        while (!queue.empty()) {
            const int page = queue.front();
            queue.pop_front();
            // A file can be queued several times. Passing over it here ends circles: if 1 links to
            // 2 and 2 back to 1, the second 1 is dropped.
            if (reached[page])
                continue;
            reached[page] = true;
            queue.insert(queue.end(), m_edges[page].begin(), m_edges[page].end());
        }
        for (int i = 0; i < BookOrder(); ++i)
            if (File(i).Included && File(i).IsPage && !reached[i])
                Add(Severity::Warning, "unreachable", i, 0, File(i).Name,
                    "no page links here from the start page and no contents entry opens it");
    }

    const CheckInput& m_input;
    const CheckProgress& m_progress;
    BookFileIndex m_files;
    std::vector<std::vector<size_t>> m_anchors;  // hashes, sorted, per file read
    // Tells a page not read yet from one that was read and has no anchors; both have an empty list
    // in m_anchors.
    std::vector<bool> m_read;
    // By target file. A list is emptied when its page is read; entries for a page that cannot be
    // read stay without a finding.
    std::vector<std::vector<PendingAnchor>> m_pending;
    std::vector<std::vector<int>> m_edges;  // links to pages, per file
    std::vector<int> m_contentsRoots;
    std::vector<QString> m_problem;  // per file, the reason the compile leaves it out or refuses it
    std::vector<Sorted> m_findings;
};

}  // namespace

int CheckReport::Count(Severity level) const
{
    return int(
        std::count_if(Findings.begin(), Findings.end(), [&](const CheckFinding& f) { return f.Level == level; }));
}

CheckReport CheckBook(const CheckInput& input, const CheckProgress& progress)
{
    // The checker lives only for this call, so its references to the arguments stay valid, a
    // default-made callback included.
    return Checker(input, progress).Run();
}

QString SeverityName(Severity level)
{
    switch (level) {
    case Severity::Note:
        return QStringLiteral("note");
    case Severity::Warning:
        return QStringLiteral("warning");
    case Severity::Error:
        break;
    }
    // Error leaves the switch by its break and is named here, so every path returns a text.
    return QStringLiteral("error");
}

QString FindingLine(const CheckFinding& finding)
{
    // Findings on the book as a whole, such as "no-start", have no page either and get this same
    // place.
    const QString place = finding.Page.isEmpty() ? QStringLiteral("(contents)") : finding.Page;
    const QString line = finding.Line > 0 ? QStringLiteral(":%1").arg(finding.Line) : QString();
    return QStringLiteral("%1%2: %3: %4 (%5): %6")
        .arg(place, line, SeverityName(finding.Level), finding.Reason, finding.Code, finding.Reference);
}

std::vector<FindingGroup> GroupFindings(const CheckReport& report)
{
    std::vector<FindingGroup> groups;
    QHash<QString, size_t> byKey;
    for (int i = 0; i < int(report.Findings.size()); ++i) {
        const CheckFinding& finding = report.Findings[size_t(i)];
        // The line breaks keep the three parts from running together. Findings without a target
        // are grouped by level and code alone.
        const QString key = SeverityName(finding.Level) + u'\n' + finding.Code + u'\n' + finding.Target;
        const auto found = byKey.constFind(key);
        if (found != byKey.cend()) {
            groups[*found].Findings.push_back(i);
            continue;
        }
        // Stores a place rather than a pointer, because the vector may move its groups as it
        // grows. The places hold only until the sort below.
        byKey.insert(key, groups.size());
        groups.push_back({finding.Level, finding.Code, finding.Target, {i}});
    }
    // Levels compare in enum order, Note below Warning below Error, so the greater goes first. A
    // warning group of 3, an error group of 1 and a warning group of 5 come out as error 1,
    // warning 5, warning 3.
    std::stable_sort(groups.begin(), groups.end(), [](const FindingGroup& a, const FindingGroup& b) {
        if (a.Level != b.Level)
            return a.Level > b.Level;
        return a.Findings.size() > b.Findings.size();
    });
    return groups;
}

QString GroupLine(const CheckReport& report, const FindingGroup& group)
{
    // The group must come from this same report and hold at least one place: front() does not
    // check for an empty list.
    const CheckFinding& first = report.Findings.at(size_t(group.Findings.front()));
    if (group.Findings.size() == 1)
        return FindingLine(first);
    const QString count = QLocale(QLocale::English).toString(qlonglong(group.Findings.size()));
    // The first finding's reason speaks for the whole group.
    const QString& reason = first.Reason;
    if (group.Target.isEmpty())
        return QStringLiteral("%1: %2: %3, %4 files").arg(group.Code, SeverityName(group.Level), reason, count);
    return QStringLiteral("%1: %2: %3 (%4), linked from %5 places")
        .arg(group.Target, SeverityName(group.Level), reason, group.Code, count);
}

QJsonObject CheckReportToJson(const CheckReport& report)
{
    QJsonArray findings;
    for (const CheckFinding& finding : report.Findings)
        findings.append(QJsonObject{{"severity", SeverityName(finding.Level)},
                                    {"code", finding.Code},
                                    {"page", finding.Page},
                                    {"line", finding.Line},
                                    {"reference", finding.Reference},
                                    {"reason", finding.Reason}});
    // After a stopped run "complete" is false and the counts cover only what was found until then.
    // A finding's Target is not written out.
    return QJsonObject{{"format", "pagewright-check"},
                       {"version", 1},
                       {"files", report.Files},
                       {"pages", report.Pages},
                       {"complete", !report.Stopped},
                       {"errors", report.Count(Severity::Error)},
                       {"warnings", report.Count(Severity::Warning)},
                       {"notes", report.Count(Severity::Note)},
                       {"findings", findings}};
}

}  // namespace pw
