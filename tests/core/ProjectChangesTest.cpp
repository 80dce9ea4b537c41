// Project files saved whole or not at all, the unsaved-changes rules and the
// window caption.
#include "Error.h"
#include "QtPrinters.h"
#include "container/HostStream.h"
#include "container/SettingsImage.h"
#include "project/NewProject.h"
#include "project/ProjectChanges.h"
#include "project/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;

namespace {

QByteArray ReadAll(const QString& path)
{
    // A file that cannot be opened reads as empty, so a comparison with saved bytes fails instead
    // of crashing.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Overwrite(const QString& path, const QByteArray& bytes)
{
    // The file is closed when this function returns, which flushes the bytes before the caller
    // reads them back.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class ProjectChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = NewProjectSettings();
        // The source folder matters to the tests: for an untitled project it decides whether the
        // author is asked to save.
        m_settings.SourceInfo.SetSourceFolder(QStringLiteral("/books/site/"));
        m_settings.TocTree = "toc stream";
        // Only a path so far; the file exists once a test saves or writes it.
        m_path = m_dir.filePath(QStringLiteral("book.ebp"));
    }

    QTemporaryDir m_dir;
    TeBookSet2 m_settings;
    QString m_path;
};

TEST_F(ProjectChanges, SavedFileIsTheImageAndSavingAgainGivesTheSameBytes)
{
    SaveProjectToFile(m_path, m_settings);
    // The same settings written to memory give the expected bytes, so the file must hold the image
    // and nothing more.
    MemoryHost image;
    WriteProjectImage(image, m_settings);
    const QByteArray first = ReadAll(m_path);
    EXPECT_EQ(first, image.Bytes());
    // Saving has to be repeatable, because unsaved changes are found by comparing bytes. An image
    // that varied between runs would make an unchanged project look edited.
    SaveProjectToFile(m_path, m_settings);
    EXPECT_EQ(ReadAll(m_path), first);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("book.ebp")});
}

TEST_F(ProjectChanges, OnlyTheSameBytesMatch)
{
    SaveProjectToFile(m_path, m_settings);
    EXPECT_TRUE(ProjectFileMatches(m_path, m_settings));

    const QByteArray saved = ReadAll(m_path);
    QByteArray oneByteOff = saved;
    // Flips the lowest bit of one byte, so the length stays equal and a comparison of sizes alone
    // would not notice. The other cases are one byte longer, one byte shorter and empty.
    oneByteOff[10] = char(oneByteOff[10] ^ 1);
    for (const QByteArray& other : {oneByteOff, saved + "x", saved.left(saved.size() - 1), QByteArray()}) {
        Overwrite(m_path, other);
        EXPECT_FALSE(ProjectFileMatches(m_path, m_settings)) << other.size();
    }
    // A missing file is an ordinary mismatch and not an error.
    EXPECT_FALSE(ProjectFileMatches(m_dir.filePath(QStringLiteral("missing.ebp")), m_settings));
}

TEST_F(ProjectChanges, WhenTheAuthorIsAsked)
{
    TeBookSet2 noFolder = m_settings;
    noFolder.SourceInfo.SetSourceFolder(QString());
    // The edited author shows that other changes do not count while an untitled project has no
    // source folder.
    noFolder.AboutInfo.SetAuthor(QStringLiteral("edited"));
    EXPECT_FALSE(ProjectNeedsSaving(QString(), noFolder)) << "untitled without a source folder";
    EXPECT_TRUE(ProjectNeedsSaving(QString(), m_settings)) << "untitled with a source folder";

    SaveProjectToFile(m_path, m_settings);
    EXPECT_FALSE(ProjectNeedsSaving(m_path, m_settings)) << "titled, just saved";
    TeBookSet2 edited = m_settings;
    // This relies on new projects having the switch off; otherwise the edited settings would equal
    // the saved ones.
    edited.MenuOption.SetCopy(true);
    EXPECT_TRUE(ProjectNeedsSaving(m_path, edited)) << "titled, one switch changed";

    // With the file gone, the unchanged settings exist nowhere on disk, so they need saving again.
    ASSERT_TRUE(QFile::remove(m_path));
    EXPECT_TRUE(ProjectNeedsSaving(m_path, m_settings)) << "titled, its file deleted meanwhile";
    // A legacy XML document differs from the image bytes, so it counts as unsaved until it is
    // written in the current format.
    Overwrite(m_path, "<ebook><user_settings/></ebook>");
    EXPECT_TRUE(ProjectNeedsSaving(m_path, m_settings)) << "a legacy document not saved yet";
}

TEST_F(ProjectChanges, ReadOnlyFileIsNotSavedOver)
{
    SaveProjectToFile(m_path, m_settings);
    const QByteArray old = ReadAll(m_path);
    TeBookSet2 edited = m_settings;
    edited.AboutInfo.SetAuthor(QStringLiteral("someone else"));

    // The file loses its write permission while its folder stays writable. On POSIX systems
    // renaming a new file over an old one needs permission on the folder alone, so the refusal has
    // to come from looking at the file itself.
    ASSERT_TRUE(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    try {
        SaveProjectToFile(m_path, edited);
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("read-only"))) << error.what();
        EXPECT_TRUE(error.message().contains(m_path)) << error.what();
    }
    EXPECT_EQ(ReadAll(m_path), old);
    // Hidden files are listed too, so a temporary file with a leading dot would also be found
    // after the refused save.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("book.ebp")});
}

TEST(ProjectCaption, NamesTheFileOrUntitled)
{
    // The caption before the call, which must come back unchanged for a file named default.ebp in
    // any folder and letter case. The whole name has to match, so "default.ebp.bak" gets a caption
    // of its own.
    const QString current = QStringLiteral("as it was");
    const struct {
        const char* fileName;
        const char* caption;
    } cases[] = {
        {"", "Pagewright - Untitled"},
        {"/home/zoe/Report.ebp", "Pagewright - Report.ebp"},
        {"relative/My Book.project", "Pagewright - My Book.project"},
        {"/home/zoe/default.ebp", "as it was"},
        {"/elsewhere/DEFAULT.EBP", "as it was"},
        {"/home/zoe/default.ebp.bak", "Pagewright - default.ebp.bak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectCaption(QString::fromUtf8(c.fileName), current), QString::fromUtf8(c.caption)) << c.fileName;
}

}  // namespace
