// Compiling a project into a book: the starter (or the viewer) program, the
// settings image, every included file, the splash picture and the viewer,
// closed by the index.
#pragma once

#include "compile/MakeBook.h"
#include "container/SettingsImage.h"

namespace pw {

class TreeModel;

// The programs a book is built on, as found beside Pagewright's programs.
inline const QString ViewerFileName = QStringLiteral("interface.dll");
inline const QString StarterFileName = QStringLiteral("pwstarter");
inline const QString WindowsStarterFileName = QStringLiteral("pwstarter.exe");

// The starter program's file name for books made for `platform`.
QString StarterFileFor(BookPlatform platform);

// `path` as the name of a book for `platform`: a Windows book ends in ".exe"
// (any letter case), which is appended when missing.
QString BookFileName(const QString& path, BookPlatform platform);

// Everything a compile takes from the project, gathered before it starts.
struct CompileJob {
    TeBookSet2 Settings;  // records and tree streams as the pages give them
    QStringList IncludeList;  // full paths in the file tree's flat order
    QStringList SearchList;
    // The file tree, for marking a start page when SourceInfo names none and
    // for its folders; may be null. The compile marks it and stores it again.
    TreeModel* SourceTree = nullptr;
    QStringList UnreadableFolders;  // folders of the tree that cannot be listed
    QString ProjectFile;  // the project compiled, which the book never replaces
    QString ViewerImagePath;  // the viewer program ("interface.dll")
    // The viewer's icon image made from the author's picture; when empty the
    // icon file's own image is copied.
    QByteArray IconImage;
    // The starter program ("pwstarter", "pwstarter.exe" for Windows). When
    // set, the book begins with it and, made for Linux, carries the viewer as
    // its "Viewer" entry; when empty, the book begins with the viewer itself.
    QString StarterImagePath;
    QByteArray BookKey;  // key text the files are enciphered with
    int Threads = 0;  // compressing threads; 0 means one per core
    KnownSearchTexts SearchTexts;  // read by a check before the compile, to be taken where pages did not change
    // Leave out the files and folders of blocking problems (see FileProblems)
    // rather than refuse the book.
    bool LeaveOutProblems = false;
};

enum class CompileOutcome {
    Written,  // the book file was written
    Stopped,  // progress answered stop; nothing was written
    NoSourceFolder,  // nothing to do; nothing was written
    Failed,  // Error() says why; nothing was written
};

struct CompileResult {
    CompileOutcome Outcome = CompileOutcome::Failed;
    QString Error;
    // What the author must hear of even when the book was written: files
    // outside the source folder, a compression level out of range.
    QStringList Warnings;
    // The files and folders left out of the book, as ProblemLine writes them.
    QStringList LeftOut;
};

// Takes from the job's file tree what the compile needs: when SourceInfo
// names no start page, marks one and takes it, and the tree's new stream;
// and the folders that cannot be listed. Then lets go of the tree. Call it on
// the thread that owns the tree (its observers hear the mark) before handing
// the job to another thread. CompileBook does it itself for a job that still
// holds a tree.
void TakeFromTree(CompileJob& job);

// Builds the book and writes it to the job's OutputFile: through a temporary
// file beside it, synced and renamed over it at the very end, so that every
// way out other than Written leaves an existing book untouched. The book gets
// its execute bits. Fails before writing anything when the source folder is
// gone, when none of the listed files is left, when the output is the
// project or a listed file (an earlier book among the listed files is left
// out instead), when the output is read-only, or, naming every one, when
// there are blocking problems (see FileProblems) and the job does not leave
// them out. Problems left out, listed files that vanish, and a compression
// level above the highest (compiled at the default) are named in the
// result's LeftOut and Warnings. Stages go to the debug log and to `progress` (see
// ProgressProc); a stop answer ends the compile at once. Never throws: every
// error comes back as the result's message. Runs on the calling thread.
CompileResult CompileBook(CompileJob job, const ProgressProc& progress);

}  // namespace pw
