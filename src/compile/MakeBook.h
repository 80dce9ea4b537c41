// TMakeBook: packing source files into a book: each file compressed,
// enciphered and appended as an entry named by its path below the source
// folder.
#pragma once

#include "page/SearchText.h"

#include <QByteArray>
#include <QStringList>
#include <functional>

namespace pw {

class HostStream;

// A book's offsets and sizes are 32-bit: no file, nor the whole book, may be larger.
inline constexpr qint64 MaxBookFileSize = 0x7FFFFFFF;

// Told each stage of a compile: a stage text (copied by the callee if kept)
// and a step count. Answers false to stop; once it has answered false it
// answers false on every later call. Called on the compiling thread.
using ProgressProc = std::function<bool(const QString& stage, int steps)>;

// The entry name of a packed file: its path below `sourceFolder`, lower-cased,
// with backslashes; the whole lower-cased path when it lies elsewhere.
QString EntryNameOf(const QString& path, const QString& sourceFolder);

class TMakeBook {
public:
    // Compression level 0..3 of the file payloads; a file that samples show
    // to be compressed already (a picture, an archive) is stored at level 0.
    quint8 Level = 2;
    QByteArray BookKey;  // key text the payloads are enciphered with
    int Threads = 0;  // compressing threads; 0 means one per core
    // Search texts read before the compile, taken (moved out) for the pages
    // they were read from where those did not change; may be null.
    KnownSearchTexts* KnownTexts = nullptr;

    // Appends one entry per existing file of `includeList` behind the
    // container that ends `host`, in list order, and writes the index again.
    // Entry extra data: byte 0 is 0, byte 1 is 1 when the file is in
    // `searchList` (compared without regard to case). Files that no longer
    // exist are skipped without a progress call and added to `skipped` when
    // given; every packed file calls
    // `progress` (entry name, 1) in list order. When any packed file is
    // searched, the search index goes with them in parts (no extra data,
    // compressed and enciphered; docs/FORMATS.md, "Search index in parts"):
    // the kept text of the pages in blocks "SearchText.N" among them, the
    // term blocks, postings and "SearchHead" after the last. Answers false, leaving the host without an index, when
    // `progress` said stop.
    // Files are read and compressed on several threads, but the entries,
    // their offsets and the progress calls are those of one thread.
    // Throws Error, before the host is touched, when two files would get the
    // same entry name (letter case aside), a name longer than 255 bytes or
    // a name that is not valid UTF-8 (it cannot be opened by its shown name);
    // and, during packing, when a file exists but is no regular file or cannot
    // be read, or the book would pass 2 GiB (a file that alone would is not
    // read at all).
    bool PackFiles(HostStream& host, const QString& sourceFolder, const ProgressProc& progress,
                   const QStringList& searchList, const QStringList& includeList, QStringList* skipped = nullptr) const;
};

}  // namespace pw
