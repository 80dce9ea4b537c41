// Every save onto a full disk: it fails naming the file and the reason, and
// the old file stays whole, with no temporary file left beside it.
#include "Error.h"
#include "base/IniFile.h"
#include "compile/CompileBook.h"
#include "container/BookReader.h"
#include "container/ExtractBook.h"
#include "container/HostStream.h"
#include "container/ResFileAccess.h"
#include "container/StreamCodec.h"
#include "project/NewProject.h"
#include "project/ProjectFile.h"

#include "DiskFull.h"
#include "TestFiles.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// Runs each kind of save against a tiny memory disk without a free byte, then checks the error
// text, the old content and the list of files. The saves are wrapped in functions of one
// signature, so a single loop can drive them. They get the target path on the small disk and a
// work folder elsewhere for their input, so that only the output meets the full disk.
const QByteArray Key = "testkey";

// A book of one small packed file "page.htm", written off the small disk.
QString BookOfOnePage(const QTemporaryDir& dir)
{
    MemoryHost host;
    WriteProjectImage(host, NewProjectSettings());
    QByteArray payload = CompressStream("<p>a small page</p>", 2);
    EncipherStream(payload, Key);
    TResFileAccess(host).AppendEntry(payload, "page.htm", QByteArray(2, '\0'));
    const QString path = dir.filePath("book.exe");
    WriteFile(path, host.Bytes());
    return path;
}

// Saves a few hundred bytes to `path` and throws Error on failure.
using Save = std::function<void(const QString& path, const QTemporaryDir& work)>;

// The work folder is not needed here; the parameter is there to fit the Save signature.
void SaveProject(const QString& path, const QTemporaryDir&)
{
    SaveProjectToFile(path, NewProjectSettings());
}

void SaveIni(const QString& path, const QTemporaryDir&)
{
    IniFile ini(path, "");
    ini.WriteString("Language", "Current", "English");
    ini.UpdateFile();
}

void Extract(const QString& path, const QTemporaryDir& work)
{
    BookReader book(BookOfOnePage(work), Key);
    // ExtractBook takes a folder, so the file name in `path` is dropped. The entry's own name,
    // page.htm, must match the name in the test's table, or the old file would not be the one
    // being replaced.
    ExtractBook(book, QFileInfo(path).absolutePath());
}

void CompileInto(const QString& path, const QTemporaryDir& work)
{
    // The trailing slash matters, since file names are joined to this string by plain
    // concatenation.
    const QString source = work.filePath("src/");
    QDir().mkpath(source);
    WriteFile(source + "index.htm", "<title>x</title>");
    WriteFile(work.filePath("interface.dll"), "viewer");
    CompileJob job;
    job.Settings = NewProjectSettings();
    job.Settings.SourceInfo.SetSourceFolder(source);
    job.Settings.SourceInfo.SetStartFile("index.htm");
    job.Settings.SourceInfo.SetOutputFile(path);
    job.Settings.ViewerOption.SetNoIcon(true);
    job.Settings.ViewerOption.SetNoSplash(true);
    job.IncludeList = QStringList{source + "index.htm"};
    job.ViewerImagePath = work.filePath("interface.dll");
    job.BookKey = Key;
    const CompileResult result = CompileBook(std::move(job), [](const QString&, int) { return true; });
    // CompileBook reports a failure in its result, so it is turned into the exception that the
    // test's loop expects from each save.
    if (result.Outcome != CompileOutcome::Written)
        throw Error(result.Error);
}

}  // namespace

TEST(FullDisk, EverySaveFailsNamingTheFileAndKeepsTheOldOne)
{
    const std::pair<const char*, Save> saves[] = {
        {"book.ebp", SaveProject},
        {"language.ini", SaveIni},
        {"page.htm", Extract},
        {"book.exe", CompileInto},
    };
    for (const auto& [name, save] : saves) {
        // Each save gets a disk of its own, because Fill leaves no room on it for the next old
        // file.
        SmallDisk disk;
        if (!disk.Mounted())
            GTEST_SKIP() << "mounting a small disk needs the superuser";
        QTemporaryDir work;
        const QString path = disk.FilePath(name);
        // The old file must be written before Fill, since afterwards there is no space for it.
        WriteFile(path, "the old file");
        disk.Fill();
        try {
            save(path, work);
            // Reached only when the save returns without throwing. The checks after the catch
            // still run then and show what became of the old file.
            ADD_FAILURE() << name << ": saved onto a full disk";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(path)) << error.what();
            EXPECT_TRUE(error.message().contains("No space left on device")) << error.what();
        }
        EXPECT_EQ(ReadFile(path), "the old file") << name;
        // Fill leaves its own file on the disk, so two names are expected. entryList answers in
        // name order, which is why this list is sorted too: "book.ebp" comes before "filler", but
        // "language.ini" after it.
        QStringList files{"filler", name};
        files.sort();
        // Hidden files are included, so a temporary file whose name starts with a dot would be
        // found.
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), files) << name;
    }
}
