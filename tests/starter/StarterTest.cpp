// The starter in front of a book: a static program ending with the one icon
// image, that opens the book in the rich viewer where it can run and in the
// browser reader where it cannot.
#include "TestBook.h"
#include "compile/IconChange.h"
#include "container/SigningKey.h"
#include "format/BookSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <elf.h>
#include <gtest/gtest.h>

using namespace pw;
using namespace pw::test;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

// Runs `program` with a cache folder of its own and no display unless given.
Outcome Start(const QString& program, const QStringList& arguments, const QString& cacheHome,
              const QStringList& environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& setting : environment) {
        const qsizetype equals = setting.indexOf(u'=');
        if (equals < 0)
            env.remove(setting);
        else
            env.insert(setting.left(equals), setting.mid(equals + 1));
    }
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        process.kill();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// An ELF program that names a loader needs shared libraries.
bool NamesALoader(const QByteArray& image)
{
    if (image.size() < qsizetype(sizeof(Elf64_Ehdr)) || !image.startsWith(ELFMAG))
        return true;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.constData());
    for (int i = 0; i < header->e_phnum; ++i) {
        const qsizetype at = qsizetype(header->e_phoff) + qsizetype(i) * header->e_phentsize;
        const auto* segment = reinterpret_cast<const Elf64_Phdr*>(image.constData() + at);
        if (segment->p_type == PT_INTERP)
            return true;
    }
    return false;
}

// A viewer whose libraries cannot be loaded, failing as the loader does.
QString UnloadableViewer(const QTemporaryDir& dir)
{
    return WriteFile(dir.filePath(QStringLiteral("viewer.sh")),
                     "#!/bin/sh\necho 'error while loading shared libraries: libQt6WebEngineCore.so.6' >&2\nexit 127\n"
                         + ViewerIconImage());
}

}  // namespace

TEST(StarterImage, IsStaticSmallAndEndsWithTheOneIconImage)
{
    const QByteArray image = ReadAll(QStringLiteral(PW_STARTER_IMAGE));
    ASSERT_FALSE(image.isEmpty());
    EXPECT_FALSE(NamesALoader(image));
    // 2.5 MiB holds the static C and C++ libraries and the server's threads;
    // a library linked in by mistake (Qt, ICU) is many times that.
    EXPECT_LT(image.size(), 5 << 19);
    // The last header word is the icon image's, which ends the program.
    EXPECT_EQ(TIconChange::FindImageHeader(image), image.size() - TIconChange::IconImageSize);
    EXPECT_EQ(image.right(TIconChange::IconImageSize), ViewerIconImage());
}

TEST(StarterImage, TheAuthorsIconReplacesTheStartersInABook)
{
    QTemporaryDir dir;
    const QByteArray icon = QByteArray("\x00\x00\x01\x00\x01\x00", 6) + QByteArray(16, '\x01')
                            + QByteArray("\x28\x00\x00\x00", 4) + QByteArray(TIconChange::IconImageSize - 4, '\x07');
    const QString iconFile = WriteFile(dir.filePath(QStringLiteral("author.ico")), icon);
    const TestBook book({.ViewerImage = QStringLiteral(PW_VIEWER_IMAGE),
                         .StarterImage = QStringLiteral(PW_STARTER_IMAGE),
                         .IconFile = iconFile});
    const QByteArray starter = ReadAll(QStringLiteral(PW_STARTER_IMAGE));
    const QByteArray bytes = book.Bytes();
    const qsizetype iconAt = starter.size() - TIconChange::IconImageSize;
    EXPECT_EQ(bytes.first(iconAt), starter.first(iconAt));
    EXPECT_EQ(bytes.mid(iconAt, TIconChange::IconImageSize), icon.right(TIconChange::IconImageSize));
    const Outcome run = Start(book.Path(), {QStringLiteral("--version")}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

// The Windows starter: a static program whose icon resource holds the one
// image icon replacement finds, so Windows' tools see the author's icon in a
// book. Skipped where the cross compiler or icoutils are missing.
#ifdef PW_WINDOWS_STARTER_IMAGE
namespace {

bool HasProgram(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// An icon file of one 32 x 32 image: the viewer's header, palette and mask,
// with pixels of its own (none 0x28, so the header stays the last one).
QByteArray AuthorsIcon()
{
    QByteArray image = ViewerIconImage();
    constexpr qsizetype pixelsAt = 40 + 256 * 4;
    for (qsizetype i = 0; i < 32 * 32; ++i)
        image[pixelsAt + i] = char('A' + i % 26);
    return QByteArray("\x00\x00\x01\x00\x01\x00\x20\x20\x00\x00\x01\x00\x08\x00\xa8\x08\x00\x00\x16\x00\x00\x00", 22)
           + image;
}

// The files `program` writes into `folder`, by name.
QStringList Extract(const QString& program, const QStringList& arguments, const QString& folder)
{
    QDir().mkpath(folder);
    QProcess process;
    process.start(program, arguments + QStringList{QStringLiteral("-o"), folder});
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

TEST(WindowsStarterImage, IsStaticAndItsIconIsTheImageReplacementFinds)
{
    const QByteArray image = ReadAll(QStringLiteral(PW_WINDOWS_STARTER_IMAGE));
    ASSERT_TRUE(image.startsWith("MZ"));
    for (const char* library : {"libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll", "zlib1.dll"})
        EXPECT_EQ(image.indexOf(library), -1) << library;
    const qsizetype iconAt = image.indexOf(ViewerIconImage());
    ASSERT_GT(iconAt, 0);
    EXPECT_EQ(image.indexOf(ViewerIconImage(), iconAt + 1), -1);
    EXPECT_EQ(TIconChange::FindImageHeader(image), iconAt);
}

// The PE header of a program: its DLL characteristics, its base relocation
// directory and its sections' names in file order.
struct PeHeader {
    quint16 dllCharacteristics = 0;
    quint32 relocationSize = 0;
    QStringList sections;
};

PeHeader ReadPeHeader(const QByteArray& image)
{
    constexpr qsizetype CoffSize = 20, DllCharacteristicsAt = 70, DirectoriesAt = 112, BaseRelocation = 5;
    PeHeader header;
    const qsizetype pe = qFromLittleEndian<quint32>(image.constData() + 0x3c);
    if (image.mid(pe, 4) != QByteArray("PE\0\0", 4))
        return header;
    const quint16 sectionCount = qFromLittleEndian<quint16>(image.constData() + pe + 6);
    const quint16 optionalSize = qFromLittleEndian<quint16>(image.constData() + pe + 20);
    const char* optional = image.constData() + pe + 4 + CoffSize;
    header.dllCharacteristics = qFromLittleEndian<quint16>(optional + DllCharacteristicsAt);
    header.relocationSize = qFromLittleEndian<quint32>(optional + DirectoriesAt + BaseRelocation * 8 + 4);
    const char* section = optional + optionalSize;
    for (int i = 0; i < sectionCount; ++i, section += 40)
        header.sections << QString::fromLatin1(section, qstrnlen(section, 8));
    return header;
}

// The resources wrestool lists, as "type=..." words.
QString ResourceList(const QString& program)
{
    QProcess process;
    process.start(QStringLiteral("wrestool"), {QStringLiteral("-l"), program});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The bytes of the one resource of `type` in `program`, as wrestool writes it into `folder`.
QByteArray RawResource(const QString& program, const QString& type, const QString& folder)
{
    const QStringList files = Extract(
        QStringLiteral("wrestool"), {QStringLiteral("-x"), QStringLiteral("--raw"), "--type=" + type, program}, folder);
    EXPECT_EQ(files.size(), 1) << type.toStdString();
    return files.isEmpty() ? QByteArray() : ReadAll(folder + u'/' + files.front());
}

TEST(WindowsStarterImage, LoadsAtARandomAddressWithDataThatCannotRun)
{
    constexpr quint16 HighEntropyVa = 0x20, DynamicBase = 0x40, NxCompat = 0x100;
    const PeHeader header = ReadPeHeader(ReadAll(QStringLiteral(PW_WINDOWS_STARTER_IMAGE)));
    EXPECT_EQ(header.dllCharacteristics & HighEntropyVa, HighEntropyVa);
    EXPECT_EQ(header.dllCharacteristics & DynamicBase, DynamicBase);
    EXPECT_EQ(header.dllCharacteristics & NxCompat, NxCompat);
    // Relocations kept, in front of the resources, which end the program.
    EXPECT_GT(header.relocationSize, 0u);
    ASSERT_GE(header.sections.size(), 2);
    EXPECT_EQ(header.sections.mid(header.sections.size() - 2), QStringList({".reloc", ".rsrc"}));
}

TEST(WindowsStarterImage, ABookCarriesTheVersionAndTheManifest)
{
    if (!HasProgram("wrestool"))
        GTEST_SKIP() << "icoutils is not installed";
    QTemporaryDir dir;
    const QString iconFile = WriteFile(dir.filePath(QStringLiteral("author.ico")), AuthorsIcon());
    const TestBook book({.ViewerImage = QStringLiteral(PW_VIEWER_IMAGE),
                         .StarterImage = QStringLiteral(PW_WINDOWS_STARTER_IMAGE),
                         .IconFile = iconFile});
    const QString resources = ResourceList(book.Path());
    EXPECT_TRUE(resources.contains(QStringLiteral("[type=version "))
                && resources.contains(QStringLiteral("--type=24 ")))
        << resources.toStdString();
    // The version names the program and its version; the manifest asks for sharp text on any screen.
    const QByteArray versionBytes = RawResource(book.Path(), QStringLiteral("16"), dir.filePath("version"));
    for (const QString& text :
         {QStringLiteral("VS_VERSION_INFO"), QStringLiteral("Pagewright book"), QStringLiteral(PW_VERSION)})
        EXPECT_NE(versionBytes.indexOf(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)), -1)
            << text.toStdString();
    const QByteArray manifestText = RawResource(book.Path(), QStringLiteral("24"), dir.filePath("manifest"));
    EXPECT_TRUE(
        manifestText.contains("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                              "PerMonitorV2"))
        << manifestText.toStdString();
    EXPECT_TRUE(manifestText.contains(">true/pm</dpiAware>"));
}

TEST(WindowsStarterImage, WindowsToolsSeeTheAuthorsIconInABook)
{
    if (!HasProgram("wrestool") || !HasProgram("icotool"))
        GTEST_SKIP() << "icoutils is not installed";
    QTemporaryDir dir;
    const QByteArray icon = AuthorsIcon();
    const QString iconFile = WriteFile(dir.filePath(QStringLiteral("author.ico")), icon);
    ASSERT_EQ(TIconChange::FindImageHeader(icon), 22);
    const TestBook book({.ViewerImage = QStringLiteral(PW_VIEWER_IMAGE),
                         .StarterImage = QStringLiteral(PW_WINDOWS_STARTER_IMAGE),
                         .IconFile = iconFile});
    // The book's icon group, as Explorer reads it, is the author's icon file.
    const QStringList groups = Extract(QStringLiteral("wrestool"),
                                       {QStringLiteral("-x"), QStringLiteral("-t14"), book.Path()},
                                       dir.filePath(QStringLiteral("groups")));
    ASSERT_EQ(groups.size(), 1);
    const QString bookIcon = dir.filePath(QStringLiteral("groups/") + groups.front());
    EXPECT_EQ(ReadAll(bookIcon).first(icon.size()), icon);  // wrestool writes some bytes more
    // And the pictures icotool makes of the two are the same.
    const QStringList fromBook = Extract(QStringLiteral("icotool"), {QStringLiteral("-x"), bookIcon},
                                         dir.filePath("book"));
    const QStringList fromAuthor = Extract(QStringLiteral("icotool"), {QStringLiteral("-x"), iconFile},
                                           dir.filePath("author"));
    ASSERT_EQ(fromBook.size(), 1);
    ASSERT_EQ(fromAuthor.size(), 1);
    EXPECT_EQ(ReadAll(dir.filePath("book/" + fromBook.front())), ReadAll(dir.filePath("author/" + fromAuthor.front())));
    EXPECT_NE(ReadAll(dir.filePath("book/" + fromBook.front())), QByteArray());
}
#endif

// Which reader the starter chooses, and that the reader never sees the
// loader's complaint when it falls back.
TEST(StarterChoice, RichViewerWhereItRunsBrowserReaderElsewhere)
{
    QTemporaryDir dir;
    const TestBook rich(
        {.ViewerImage = QStringLiteral(PW_VIEWER_IMAGE), .StarterImage = QStringLiteral(PW_STARTER_IMAGE)});
    const TestBook broken({.ViewerImage = UnloadableViewer(dir), .StarterImage = QStringLiteral(PW_STARTER_IMAGE)});
    const QString readOnly = QStringLiteral("/proc/self");  // no folder can be made there, even by root
    const struct {
        const char* what;
        const TestBook& book;
        QStringList arguments;
        QString cacheHome;
        QStringList environment;
        QString chosen;
    } cases[] = {
        {"a viewer that runs",
         rich,
         {},
         dir.filePath("cache"),
         {},
         "viewer: " + dir.filePath("cache/pagewright/viewer-")},
        {"--browser", rich, {"--browser"}, dir.filePath("cache"), {}, "browser: --browser was given"},
        {"no display",
         rich,
         {},
         dir.filePath("cache"),
         {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"},
         "browser: There is no display"},
        {"a viewer whose libraries do not load",
         broken,
         {},
         dir.filePath("cache"),
         {},
         "browser: The book viewer cannot run on this system:\nerror while loading shared libraries"},
        {"a cache folder that cannot be written", rich, {}, readOnly, {}, "browser: Cannot make the folder"},
        {"a book without a viewer",
         TestBook(),
         {},
         dir.filePath("cache"),
         {},
         "browser: This book carries no book viewer"},
    };
    for (const auto& c : cases) {
        const Outcome run = Start(QStringLiteral(PW_STARTER_IMAGE), QStringList{c.book.Path(), "--check"} + c.arguments,
                                  c.cacheHome, c.environment);
        EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(c.chosen)) << c.what << ": " << run.out.toStdString();
    }
}

// The terminal line names who signed the book; a book whose signature fails
// opens only when the reader insists.
TEST(StarterSignature, TellsTheSignerAndRefusesAFailingSignature)
{
    QTemporaryDir dir;
    const QString viewer = WriteFile(dir.filePath(QStringLiteral("viewer.sh")),
                                     "#!/bin/sh\nexit 0\n" + ViewerIconImage());
    const QString keyFile = NewKeyFile(dir.path(), QStringLiteral("Kitchen Garden Press"));
    const QString fingerprint = QString::fromStdString(
        ed25519::Fingerprint(ReadKeyFile(PublicKeyPathFor(keyFile), false).publicKey));
    const TestBook signedBook(
        {.ViewerImage = viewer, .StarterImage = QStringLiteral(PW_STARTER_IMAGE), .SigningKeyFile = keyFile});
    const TestBook unsignedBook({.ViewerImage = viewer, .StarterImage = QStringLiteral(PW_STARTER_IMAGE)});
    const QString cache = dir.filePath(QStringLiteral("cache"));

    const Outcome opened = Start(signedBook.Path(), {QStringLiteral("--viewer")}, cache);
    EXPECT_EQ(opened.exitCode, 0) << opened.err.toStdString();
    EXPECT_EQ(opened.out, "Signed by Kitchen Garden Press (" + fingerprint + ")\n");
    EXPECT_EQ(Start(unsignedBook.Path(), {QStringLiteral("--viewer")}, cache).out, QStringLiteral("Not signed\n"));

    // The signer's name changed by one bit: the signature no longer holds.
    QByteArray bytes = ReadAll(signedBook.Path());
    const qsizetype signatureAt = bytes.lastIndexOf(QByteArray("PWBS\x01\x00\x00\x00", 8));
    ASSERT_GT(signatureAt, 0);
    bytes[signatureAt + qsizetype(signature::KeyNameAt)] ^= 0x20;
    const QString changed = WriteFile(dir.filePath(QStringLiteral("changed.exe")), bytes);
    const Outcome refused = Start(changed, {QStringLiteral("--viewer")}, cache);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains(changed
                                     + ": this book is not opened, since its signature fails: the signature of "
                                       "kitchen Garden Press"))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("--ignore-signature")) << refused.err.toStdString();
    const Outcome insisted = Start(changed, {QStringLiteral("--viewer"), QStringLiteral("--ignore-signature")}, cache);
    EXPECT_EQ(insisted.exitCode, 0) << insisted.err.toStdString();
    EXPECT_TRUE(insisted.out.startsWith("Signature FAILED: the signature of kitchen Garden Press"))
        << insisted.out.toStdString();
}

TEST(StarterChoice, TheViewerIsWrittenOncePerVersionAndAForgedCopyIsReplaced)
{
    QTemporaryDir dir;
    const TestBook book(
        {.ViewerImage = QStringLiteral(PW_VIEWER_IMAGE), .StarterImage = QStringLiteral(PW_STARTER_IMAGE)});
    const QString cache = dir.filePath(QStringLiteral("cache"));
    const Outcome first = Start(book.Path(), {QStringLiteral("--check")}, cache);
    const QString viewer = first.out.section(u' ', 1).trimmed();
    ASSERT_TRUE(first.out.startsWith(QStringLiteral("viewer: "))) << first.out.toStdString() << first.err.toStdString();
    EXPECT_EQ(ReadAll(viewer), ReadAll(QStringLiteral(PW_VIEWER_IMAGE)));
    EXPECT_EQ(QFileInfo(cache + QStringLiteral("/pagewright")).permissions() & 0x0077, 0);  // group and others: nothing

    QFile forged(viewer);
    ASSERT_TRUE(forged.open(QIODevice::ReadWrite));
    forged.write("#!/bin/sh\nexit 0\n");
    forged.close();
    const Outcome second = Start(book.Path(), {QStringLiteral("--check")}, cache);
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(ReadAll(viewer), ReadAll(QStringLiteral(PW_VIEWER_IMAGE)));
    EXPECT_EQ(QDir(cache + QStringLiteral("/pagewright")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(StarterChoice, ForcedViewerThatCannotRunSaysWhy)
{
    QTemporaryDir dir;
    const TestBook broken({.ViewerImage = UnloadableViewer(dir), .StarterImage = QStringLiteral(PW_STARTER_IMAGE)});
    const Outcome run = Start(broken.Path(), {QStringLiteral("--viewer")}, dir.filePath(QStringLiteral("cache")));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("libQt6WebEngineCore.so.6"))) << run.err.toStdString();
}

// The whole way: the book started as a reader starts it opens its first page
// in the rich viewer.
TEST(StarterChoice, TheRichViewerShowsTheBook)
{
    QTemporaryDir dir;
    const TestBook book(
        {.ViewerImage = QStringLiteral(PW_VIEWER_IMAGE), .StarterImage = QStringLiteral(PW_STARTER_IMAGE)});
    const QString png = dir.filePath(QStringLiteral("page.png"));
    const Outcome run = Start(book.Path(), {QStringLiteral("--render"), png}, dir.filePath(QStringLiteral("cache")),
                              {QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("title: "))) << run.out.toStdString();
    EXPECT_GT(QFileInfo(png).size(), 0);
}
