// Unpacking a book's files: the target path of each entry name, and books
// whose names would leave the target folder.
#include "Error.h"
#include "container/BookReader.h"
#include "container/ExtractBook.h"
#include "container/HostStream.h"
#include "container/ResFileAccess.h"
#include "container/StreamCodec.h"
#include "project/NewProject.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// Covers the way from entry names in a book to files on disk. WriteBook builds a book in memory,
// enciphers its entries with the same key the reader later gets, and saves it in a temporary
// folder. The tests then extract it and list what is on disk with FilesBelow, so stray files show
// as well as expected ones. The refusal tests rely on the names being checked before the first
// write. The last test builds its own image to compare stored plain sizes with the real ones.
const QByteArray Key = "testkey";

// A book (without viewer) holding the settings and one packed file per
// name, each holding its own name as bytes.
QString WriteBook(const QTemporaryDir& dir, const QStringList& names)
{
    MemoryHost host;
    WriteProjectImage(host, NewProjectSettings());
    TResFileAccess access(host);
    // The index comes off before the entries are added and is written back by FlushIndex, so the
    // host's bytes make a complete book only after that call.
    access.RemoveIndex();
    for (const QString& name : names) {
        // Compression comes before enciphering, and a reader has to undo the two in the opposite
        // order.
        QByteArray payload = CompressStream(name.toUtf8(), 2);
        EncipherStream(payload, Key);
        access.AddEntry(payload, name, QByteArray(2, '\0'));
    }
    access.FlushIndex();
    const QString path = dir.filePath("book.exe");
    // The destructor closes the file on return, so all bytes are written before a reader opens the
    // path.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(host.Bytes());
    return path;
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    // Hidden files are listed too, so a leftover whose name starts with a dot is noticed. Folders
    // are not listed, so an empty one goes unseen.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, so the list is sorted to make it comparable.
    files.sort();
    return files;
}

}  // namespace

TEST(ExtractBook, ExtractionPathKeepsNamesInsideTheFolder)
{
    // Both kinds of slash separate parts, and the result uses the forward one. A part is refused
    // for being exactly "." or "..", not for holding dots.
    const std::pair<const char*, const char*> accepted[] = {
        {"a.htm", "a.htm"},
        {"images\\logo.gif", "images/logo.gif"},
        {"a/b.htm", "a/b.htm"},
        {"..a\\b..\\...", "..a/b../..."},  // dots inside names are names
    };
    for (const auto& [name, path] : accepted)
        EXPECT_EQ(ExtractionPath(name), path) << name;

    // These are steps to the parent, absolute and server paths, drive letters with and without a
    // slash, and parts that are empty or a single dot. "a\..\..\b" starts inside the folder but
    // ends one level above it.
    const char* refused[] = {
        "..\\x",  "a\\..\\..\\b", "\\abs", "/abs", "\\\\server\\share", "c:\\x", "c:x",
        "a\\\\b", "a\\",          "",      ".",    "a\\.\\b",
    };
    for (const char* name : refused)
        EXPECT_THROW(ExtractionPath(name), Error) << name;
}

TEST(ExtractBook, WritesEveryPackedFileBelowTheFolder)
{
    QTemporaryDir dir;
    BookReader book(WriteBook(dir, {"index.htm", "images\\logo.gif", "images\\deep\\a.css"}), Key);
    const QString target = dir.filePath("out");
    // The settings are stored in the book as well, and the count of 3 shows that they are not
    // taken for packed files.
    EXPECT_EQ(ExtractBook(book, target), 3);
    EXPECT_EQ(FilesBelow(target), (QStringList{"images/deep/a.css", "images/logo.gif", "index.htm"}));
    QFile logo(target + "/images/logo.gif");
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    // The content still has the backslash: only the target path is translated, not the data.
    EXPECT_EQ(logo.readAll(), "images\\logo.gif");
}

TEST(ExtractBook, OneEscapingNameWritesNothing)
{
    for (const char* bad : {"..\\x", "\\abs", "c:\\x", "a\\\\b"}) {
        QTemporaryDir dir;
        // The bad name stands behind two good ones, so an extraction that checked each name just
        // before writing it would leave index.htm behind.
        BookReader book(WriteBook(dir, {"index.htm", "images\\logo.gif", bad, "z.htm"}), Key);
        // With a target two levels down, "..\x" would land in "out", which is still below the
        // folder listed afterwards.
        const QString target = dir.filePath("out/inner");
        EXPECT_THROW(ExtractBook(book, target), Error) << bad;
        EXPECT_EQ(FilesBelow(dir.path()), QStringList{"book.exe"}) << bad;
    }
}

TEST(ExtractBook, NamesThatClashOrHoldNulWriteNothing)
{
    // "a" would have to be a file and a folder at once, tried in both orders. Names that differ
    // only in letter case clash even where the file system could hold both.
    const QStringList cases[] = {
        {"a", "a\\b"},
        {"a\\b", "a"},
        {"x.htm", "X.HTM"},
        {"x.htm", QString("bad") + QChar(u'\0') + "name"},
    };
    for (const QStringList& names : cases) {
        QTemporaryDir dir;
        BookReader book(WriteBook(dir, QStringList{"first.htm"} + names), Key);
        EXPECT_THROW(ExtractBook(book, dir.filePath("out")), Error) << names.join(", ").toStdString();
        EXPECT_EQ(FilesBelow(dir.path()), QStringList{"book.exe"}) << names.join(", ").toStdString();
    }
}

TEST(ExtractBook, LinksInTheTargetFolderAreNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out");
    QDir().mkpath(target);
    QDir().mkpath(dir.filePath("outside"));
    // "sub" looks like a folder of the target but leads outside it, so writing "sub\x" would put a
    // file into "outside".
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), target + "/sub"));
    BookReader linkedFolder(WriteBook(dir, {"index.htm", "sub\\x"}), Key);
    EXPECT_THROW(ExtractBook(linkedFolder, target), Error);
    EXPECT_TRUE(QDir(dir.filePath("outside")).isEmpty());
    // index.htm is harmless and comes first, yet it is not written either: the link stops the
    // whole extraction before any file is made.
    EXPECT_FALSE(QFileInfo::exists(target + "/index.htm"));

    // A file that is a link is replaced by the extracted file; its target stays.
    QFile victim(dir.filePath("victim"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep me");
    victim.close();
    ASSERT_TRUE(QFile::link(dir.filePath("victim"), target + "/page.htm"));
    BookReader linkedFile(WriteBook(dir, {"page.htm"}), Key);
    // The link "sub" is still in the target, but this book has no entry below it, so the
    // extraction goes ahead.
    EXPECT_EQ(ExtractBook(linkedFile, target), 1);
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), "keep me");
    EXPECT_FALSE(QFileInfo(target + "/page.htm").isSymLink());
}

TEST(BookReader, PlainSizeComesFromTheLengthWordWithoutInflating)
{
    QTemporaryDir dir;
    MemoryHost host;
    WriteProjectImage(host, NewProjectSettings());
    TResFileAccess access(host);
    access.RemoveIndex();
    // Plain sizes that put the length word at every place in the cipher blocks.
    const int sizes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 5000};
    for (const int size : sizes) {
        QByteArray payload = CompressStream(QByteArray(size, 'p'), 0);
        EncipherStream(payload, Key);
        // Each entry is named after its plain size, so the loop below can read the expected number
        // from the name.
        access.AddEntry(payload, QString::number(size), QByteArray(2, '\0'));
    }
    QByteArray damaged = CompressStream(QByteArray(5000, 'd'), 0);
    // Index 2500 must lie within the packed data, so this needs the 5000 equal bytes to stay
    // almost uncompressed. The byte is changed before enciphering, so the damage sits in the
    // compressed stream itself.
    damaged[2500] = char(damaged[2500] ^ 0x55);
    EncipherStream(damaged, Key);
    access.AddEntry(damaged, "damaged", QByteArray(2, '\0'));
    access.FlushIndex();
    const QString path = dir.filePath("book.exe");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(host.Bytes());
    file.close();

    BookReader book(path, Key);
    for (const TResEntry& entry : book.Entries()) {
        // Passes over entries that are not packed files, such as the settings, whose names are not
        // sizes.
        if (!BookReader::IsPackedFile(entry))
            continue;
        if (entry.Name == u"damaged")
            EXPECT_EQ(book.PlainSize(entry), 5000);
        else
            EXPECT_EQ(book.PlainSize(entry), entry.Name.toInt()) << entry.Name.toStdString();
    }
    EXPECT_THROW(book.ReadPackedFile("damaged"), Error);
}
