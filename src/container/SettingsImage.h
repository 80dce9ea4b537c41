// TeBookSet2: the settings image: the five records and the two tree streams,
// stored as the first entries of a container (a project file, or a book
// behind its viewer program).
#pragma once

#include "container/SettingsRecords.h"

namespace pw {

class HostStream;
class TResFileAccess;

// The system a book is made for: which starter goes in front of it.
enum class BookPlatform { Linux, Windows };

// How "Auto TOC" orders the contents: by the folders of the file tree, or by
// the links from the start page.
enum class TocOrder { ByFolders, ByLinks };

// A project's settings. The tree streams are empty when their tree has no
// node; such a tree is not written.
struct TeBookSet2 {
    TAboutInfo AboutInfo;
    TSourceInfo SourceInfo;
    TGlobalInfo Global;
    TViewerOption ViewerOption;
    TMenuOption MenuOption;
    QByteArray TocTree;
    QByteArray SourceTree;
    // Stored only for Windows, in an entry older readers pass over.
    BookPlatform Platform = BookPlatform::Linux;
    // Stored only by links, in an entry older readers pass over.
    TocOrder ContentsOrder = TocOrder::ByFolders;
    // The secret key file the books are signed with (its path, never the
    // key); empty: not signed. Stored only in projects, in an entry older
    // readers pass over: a book does not tell where its author keeps a key.
    QString SigningKeyFile;

    // Reads the settings of the container at the end of the file at `path`.
    // Throws Error when the file cannot be read or holds no settings image.
    void LoadFromFile(const QString& path);

    // Reads the records and trees of the container at the end of `host`;
    // Global is not read back and keeps its value. Throws Error, leaving this
    // object unchanged, when the host holds no container, a record entry is
    // missing or not exactly its record's length.
    void LoadFromStream(HostStream& host);

    // The same from a container whose index is loaded already.
    void LoadFromIndex(TResFileAccess& access);
};

// What a settings image goes into: a project file, or a book.
enum class SettingsImageFor { Project, Book };

// Appends the settings entries to `host` and closes them with the container
// index: "SourceInfo", "SourceTree" (when not empty), "TOCTree" (when not
// empty), "AboutInfo", "MenuOption", "ViewerOption", "Global", then
// "Platform" for Windows, "ContentsOrder" by links and, in a project that
// names a signing key file, "SigningKey". The same settings always give the
// same bytes. Throws Error when the host cannot be written.
void WriteProjectImage(HostStream& host, const TeBookSet2& settings,
                       SettingsImageFor imageFor = SettingsImageFor::Project);

}  // namespace pw
