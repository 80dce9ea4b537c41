// Building the test site and compiling it.
#include "TestBook.h"

#include "Error.h"
#include "compile/CompileBook.h"
#include "container/SigningKey.h"
#include "project/NewProject.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace pw::test {

namespace {

// Builds a small site on disk, compiles it with the core and leaves the book in a temporary folder
// that goes away with the TestBook. The page texts are constants here, while the pictures and the
// contents tree are made in memory. The constructor writes the files, fills a CompileJob from them
// and from the BookOptions, and throws Error unless the outcome is Written. Tests look for exact
// words of these pages, so a word changed here can fail a test elsewhere.
const char IndexPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Garden Notes</title>
<link rel="stylesheet" href="css/style.css"><script src="js/app.js"></script></head>
<body><h1>Garden Notes</h1>
<p>A small book about <b>tomatoes</b> and other plants &amp; herbs.</p>
<p><img id="leaf" src="images/leaf.png" width="120" height="120" alt="leaf"></p>
<p><a id="next" href="chapter/second.html">Read the second chapter</a></p>
<p id="scripted">script did not run</p>
<p><a id="outside" href="https://www.example.org/garden">The garden society</a></p>
</body></html>
)";

// "cucumbers" and 黄瓜 stand in this page alone, so a search for either must give exactly one entry.
const char SecondPage[] = R"(<html><head><meta charset="utf-8"><title>Second Chapter</title>
<link rel="stylesheet" href="../css/style.css"></head>
<body><h1>Watering</h1><p id="care">Water the cucumbers in the morning. 园艺笔记：黄瓜要在早上浇水。</p>
<p><a href="../index.html">Back to the start</a></p><div style="height: 3000px"></div></body></html>
)";

// "Zucchini" stands only here, and the page is kept out of the search list: a hit for it means an
// unmarked page was indexed.
const char NotesPage[] = "<html><head><title>Notes</title></head><body><p>Zucchini grow fast.</p></body></html>";
const char StyleSheet[] =
    "body { background: #f4f1e8; color: #233; margin: 2em; font-family: sans-serif; }\n"
    "h1 { color: #2a6b3a; }\n";
// Replaces the text "script did not run" of the start page, so the paragraph itself tells whether
// scripts ran. It waits for DOMContentLoaded because the head loads it before that paragraph
// exists.
const char Script[] =
    "document.addEventListener('DOMContentLoaded', () => {"
    " document.getElementById('scripted').textContent = 'script ran'; });\n";

QByteArray LeafPicture()
{
    QImage image(120, 120, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(QColor(0x3c, 0x9a, 0x4f));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The BMP format matters: its first bytes "BM" let a test tell this picture from the page file
// named "splash".
QByteArray SplashPicture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A null parent makes a top-level node; the last one hangs below "Watering", which gives three
// nodes on two levels.
QByteArray TocStream()
{
    std::unique_ptr<TreeModel> toc = NewTocTree();
    TreeNode* start = toc->AddChild(nullptr);
    toc->SetCell(start, TocColumn::Toc, "Garden Notes");
    toc->SetCell(start, TocColumn::ResPath, "index.html");
    TreeNode* second = toc->AddChild(nullptr);
    toc->SetCell(second, TocColumn::Toc, "Watering");
    // Entry names in the book are parted by backslashes, although the file is written to disk with
    // a slash.
    toc->SetCell(second, TocColumn::ResPath, "chapter\\second.html");
    TreeNode* notes = toc->AddChild(second);
    toc->SetCell(notes, TocColumn::Toc, "Notes");
    toc->SetCell(notes, TocColumn::ResPath, "notes.html");
    return WriteTreeStream(*toc);
}

}  // namespace

// Throws rather than answering an empty array, since every byte array ends with an empty one and a
// check for the icon at a file's end would then pass without it.
QByteArray ViewerIconImage()
{
    QFile file(QStringLiteral(PW_VIEWER_ICON));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No viewer icon image at %1").arg(file.fileName()));
    return file.readAll();
}

// Makes missing parent folders first and replaces a file already there. A folder that could not be
// made shows up as a failed open, and a short write counts as a failure too.
QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw Error(QStringLiteral("Cannot write %1").arg(path));
    file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return path;
}

// The name serves both as the key's name and as the file's stem: "Press" gives
// <folder>/Press.pwkey, so it must be usable in a path.
QString NewKeyFile(const QString& folder, const QString& name)
{
    const QString path = folder + u'/' + name + QStringLiteral(".pwkey");
    WriteKeyPair(NewSigningKey(name), path);
    return path;
}

TestBook::TestBook(const BookOptions& options)
{
    // The slash at the end is needed, because file names are appended to this string directly.
    const QString site = m_dir.filePath(QStringLiteral("site/"));
    // Only these two pages go into the search list; the include list below takes them and all the
    // others.
    const QStringList searched = {WriteFile(site + "index.html", IndexPage),
                                  WriteFile(site + "chapter/second.html", SecondPage)};
    const QStringList others = {WriteFile(site + "notes.html", NotesPage),
                                WriteFile(site + "css/style.css", StyleSheet),
                                WriteFile(site + "js/app.js", Script),
                                WriteFile(site + "images/leaf.png", LeafPicture()),
                                WriteFile(site + "Global", "a page named like the Global record"),
                                WriteFile(site + "splash", "a page named like the splash picture")};
    CompileJob job;
    job.Settings = NewProjectSettings();
    TSourceInfo& source = job.Settings.SourceInfo;
    source.SetSourceFolder(site);
    source.SetOutputFile(Path());
    source.SetStartFile(QStringLiteral("index.html"));
    source.SetEnableToc(options.EnableToc);
    source.SetShowToc(options.ShowToc);
    job.Settings.TocTree = TocStream();
    job.Settings.MenuOption.SetPrint(options.Print);
    job.Settings.MenuOption.SetCopy(options.Copy);
    job.Settings.MenuOption.SetViewSource(options.ViewSource);
    // The folder's unique name goes into the id, so books that exist side by side have different
    // ids.
    job.Settings.AboutInfo.SetBookId(QStringLiteral("{test-%1}").arg(QFileInfo(m_dir.path()).fileName()));
    // The switch is a negative one: false asks for the title.
    job.Settings.ViewerOption.SetNoTitle(false);
    job.Settings.ViewerOption.SetTitle(QStringLiteral("Garden Book"));
    if (options.WithSplash) {
        job.Settings.ViewerOption.SetNoSplash(false);
        job.Settings.ViewerOption.SetSplashFile(WriteFile(m_dir.filePath("splash.bmp"), SplashPicture()));
    }
    job.IncludeList = searched + others;
    job.SearchList = searched;
    // The icon image must come last in the program bytes, here from offset 4096 on.
    job.ViewerImagePath = options.ViewerImage.isEmpty()
                              ? WriteFile(m_dir.filePath("viewer"), QByteArray(4096, 'V') + ViewerIconImage())
                              : options.ViewerImage;
    job.StarterImagePath = options.StarterImage;
    if (!options.IconFile.isEmpty()) {
        job.Settings.ViewerOption.SetNoIcon(false);
        job.Settings.ViewerOption.SetIconFile(options.IconFile);
    }
    job.BookKey = options.BookKey;
    job.Settings.SigningKeyFile = options.SigningKeyFile;
    // The job is moved away here, so every setting has to be made before this call.
    const CompileResult result = CompileBook(std::move(job), [](const QString&, int) { return true; });
    if (result.Outcome != CompileOutcome::Written)
        throw Error(QStringLiteral("The test book was not compiled: %1").arg(result.Error));
}

// Reads the file anew on each call; a test can damage the answered bytes and leave the book on
// disk as it was.
QByteArray TestBook::Bytes() const
{
    QFile file(Path());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

}  // namespace pw::test
