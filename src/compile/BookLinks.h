// The files of a book as its pages address them: every file of the file
// tree by its path below the source folder, and where a page's reference
// leads among them.
#pragma once

#include "page/PageLinks.h"
#include "page/SearchText.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace pw {

class TreeModel;

struct BookFile {
    QString RealPath;  // the full path on disk
    QString Name;  // below the source folder, '/' between folders, letter case as on disk
    bool Included = false;  // marked for the book
    bool IsPage = false;  // ".html" or ".htm", in any letter case
    bool Searched = false;  // marked for the reader's search
};

// The file tree's files, found by name without regard to letter case, as
// the book's viewer finds them.
class BookFileIndex {
public:
    BookFileIndex(const TreeModel& sourceTree, const QString& sourceFolder);

    const std::vector<BookFile>& Files() const { return m_files; }
    // The file named `name` ('/' or '\' between folders), or -1. Of names
    // equal but for case, the first in the tree.
    int Find(const QString& name) const;
    // Whether `name` is a folder of the tree.
    bool IsFolder(const QString& name) const;

private:
    std::vector<BookFile> m_files;
    QHash<QString, int> m_byName;  // lower-cased name
    QHash<QString, bool> m_folders;
};

enum class TargetKind {
    Ignored,  // an in-page jump without a fragment, a clicked outside link, data:, mailto: ...
    Book,  // a file of the tree (File), which may be left out of the book
    Missing,  // no file of the tree has the name
    Folder,  // names a folder, which the book cannot show
    Outside,  // ".." leads above the source folder
    Network,  // loaded from the network, which the viewer blocks
    BadBytes,  // its percent-encoded bytes are no UTF-8 text
};

struct ResolvedReference {
    TargetKind Kind = TargetKind::Ignored;
    int File = -1;  // for Book
    QString Path;  // the target's name as written, decoded, '/' between folders
    QString Fragment;  // decoded, without '#'; empty when none
    bool SamePage = false;  // the reference points into its own page
};

// Where `url`, found in file `fromFile` of `files`, leads: relative to that
// file's folder, or to the source folder when it starts with '/'; query and
// fragment cut off, percent-encoding decoded, '\' read as '/'. A bare "#id"
// gives the file itself with SamePage set. Fragments that need no anchor
// ("#", "#top", text fragments) are dropped. Never throws.
ResolvedReference ResolveReference(const BookFileIndex& files, int fromFile, const QString& url, ReferenceKind kind);

// A page file read for its references: decoded as the compile decodes it,
// then parsed (see ReadPageLinks), its text let go unless asked for.
struct PageFile {
    QString ReadError;  // empty when the file was read
    bool Undecodable = false;  // text in it, but none in its charset
    PageLinks Links;
    // With `withSearchText`, for a page in UTF-8 (the search decodes others
    // its own way): its search text from the same parse, and the digest
    // (PageDigest) of the bytes it was read from.
    std::optional<KnownSearchText> SearchText;
};
PageFile ReadPageFile(const QString& realPath, bool withSearchText = false);

// Reads the pages at `realPaths` with ReadPageFile on one thread per core, a
// few pages ahead, and hands them to `consume` with their place in the list,
// in list order, on the calling thread; with their search text where
// `withSearchText` answers true for the place. `consume` answers false to
// stop. Answers false when it did.
bool ReadPagesInOrder(const QStringList& realPaths, const std::function<bool(int place, PageFile& page)>& consume,
                      const std::function<bool(int place)>& withSearchText = {});

}  // namespace pw
