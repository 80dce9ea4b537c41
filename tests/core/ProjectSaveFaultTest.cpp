// Saving a project where the disk fills or the folder is gone: the old
// project stays whole and the error says what failed.
#include "Error.h"
#include "project/NewProject.h"
#include "project/ProjectFile.h"

#include "DiskFull.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;

TEST(ProjectSave, FullDiskLeavesTheOldProjectWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("book.ebp");
    TeBookSet2 settings = NewProjectSettings();
    SaveProjectToFile(path, settings);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();

    settings.SourceTree = QByteArray(200000, 't');  // larger than the disk allows
    {
        DiskFullAfter full(50000);
        EXPECT_THROW(SaveProjectToFile(path, settings), Error);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.ebp"});
}

TEST(ProjectSave, MissingFolderIsAnErrorNamingThePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gone/book.ebp");
    try {
        SaveProjectToFile(path, NewProjectSettings());
        FAIL() << "saved into a missing folder";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().contains(path)) << error.what();
    }
}
