// What makes a book that cannot work, found before the compile starts.
#pragma once

#include <QStringList>
#include <vector>

namespace pw {

class TreeModel;

// The reasons the book of these settings would not work, one sentence each,
// in order: no file included, no start page, then contents entries (when the
// contents are on) that open no page or a page the book does not hold; at
// most `maxEntries` entries are named, the rest counted. Empty when none.
// `startPage` is the entry name of the start page, empty when none is marked.
QStringList CompileWarnings(const QStringList& includeList, const QString& sourceFolder, const QString& startPage,
                            const TreeModel* toc, int maxEntries = 5);

// A listed file (or a folder of the tree) that the compile cannot pack as
// listed. The check reports each one with the same words before the compile.
struct FileProblem {
    QString Path;  // the full path as the file tree lists it
    QString Code;  // the check's code: "gone", "bad-name", "not-a-file", ...
    QString Reason;  // what is wrong and what the compile does about it
    // The compile refuses the book until the author leaves it out; else
    // the compile leaves it out by itself and says so.
    bool Blocking = true;
    QString Earlier{};  // for a case clash, the earlier file's path
};

// Every problem of `includeList` (full paths in the tree's flat order) and of
// the folders of the tree that cannot be listed, in that order: files not
// there (a broken link, a removed file), names that are not UTF-8, files
// that are no regular file, cannot be read or are too large, paths too long
// for a book, and names that clash with an earlier one but for letter case.
std::vector<FileProblem> FileProblems(const QStringList& includeList, const QString& sourceFolder,
                                      const QStringList& unreadableFolders);

// The reason of a "gone" problem: a listed file that is not there.
QString GoneReason();

// What the compile warns of a packed file outside the source folder.
QString OutsideReason();

// The problems the compile refuses a book for until they are left out.
std::vector<FileProblem> BlockingProblems(const std::vector<FileProblem>& problems);

// "PATH: reason", as the compile writes a problem.
QString ProblemLine(const FileProblem& problem);

// Whether a check finding of this code is a FileProblem that can be left out.
bool CanLeaveOut(const QString& code);

}  // namespace pw
