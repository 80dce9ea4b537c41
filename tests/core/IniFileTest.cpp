// Order-keeping INI files: reading, replacing in place, appending, writing.
#include "Error.h"
#include "base/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// Gives each test its own temporary folder with one test.ini in it, so that IniFile can be checked
// against exact bytes on disk. A test writes raw text, lets IniFile read it on construction,
// changes entries in memory with WriteString and compares the file after UpdateFile. Nothing
// reaches the disk before UpdateFile. Content gives an empty array for a file that cannot be
// opened, so a missing file and an empty one look the same there.
class IniOnDisk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.isValid()); }

    QString Name() const { return m_temp.filePath(QStringLiteral("test.ini")); }
    // ASSERT_TRUE requires a void function, and a failure leaves only this helper, not the calling
    // test.
    void Write(const QByteArray& bytes) const
    {
        QFile file(Name());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Content() const
    {
        QFile file(Name());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_temp;
};

}  // namespace

TEST_F(IniOnDisk, ReadsEntriesIgnoringCaseCommentsAndStrayLines)
{
    // The byte-order mark is a literal of its own because the "be" of "before" would otherwise be
    // read as more hex digits. Path shows that a line splits at its first equals sign, and the
    // second Language heading, in capitals, adds to the first section instead of opening another.
    Write(
        "\xEF\xBB\xBF"
        "before=any section\r\n"
        "[Language]\r\n"
        "; Current=commented\r\n"
        "\r\n"
        "  Current = chinese.ini  \r\n"
        "no equals sign\r\n"
        "Path=a=b\r\n"
        "[list]\n"
        "English=english.ini\n"
        "=\n"
        "[LANGUAGE]\n"
        "Extra=merged\n");
    const IniFile ini(Name());
    EXPECT_EQ(ini.ReadString(QStringLiteral("language"), QStringLiteral("CURRENT")), QStringLiteral("chinese.ini"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Language"), QStringLiteral("path")), QStringLiteral("a=b"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Language"), QStringLiteral("extra")), QStringLiteral("merged"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Language"), QStringLiteral("before"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Nowhere"), QStringLiteral("Current")), QString());
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("LIST")),
              (QStringList{QStringLiteral("English=english.ini"), QStringLiteral("=")}));
}

TEST_F(IniOnDisk, MissingFileReadsEmptyAndIsCreatedOnWrite)
{
    IniFile ini(Name());
    EXPECT_TRUE(ini.ReadSectionValues(QStringLiteral("Language")).isEmpty());
    ini.WriteString(QStringLiteral("Language"), QStringLiteral("Save"), QStringLiteral("Save"));
    ini.UpdateFile();
    // The blank line after the section is part of the written form, even for a file that did not
    // exist.
    EXPECT_EQ(Content(), QByteArray("[Language]\nSave=Save\n\n"));
}

TEST_F(IniOnDisk, ReplacesInPlaceAppendsAtSectionEndAndWritesStably)
{
    Write("[Language]\nOpen=Ouvrir\nClose=Fermer\n\n[list]\nFrench=french.ini\n");
    IniFile ini(Name());
    // The entry is found in any case but keeps the spelling it has in the file: OPEN changes the
    // value of Open and leaves the name as it was.
    ini.WriteString(QStringLiteral("Language"), QStringLiteral("OPEN"), QStringLiteral("Öffnen"));
    ini.WriteString(QStringLiteral("language"), QStringLiteral("New"), QStringLiteral("Neu"));
    ini.WriteString(QStringLiteral("Other"), QStringLiteral("x"), QStringLiteral(" y "));
    ini.UpdateFile();
    const QByteArray expected =
        "[Language]\nOpen=Öffnen\nClose=Fermer\nNew=Neu\n\n"
        "[list]\nFrench=french.ini\n\n"
        "[Other]\nx= y \n\n";
    EXPECT_EQ(Content(), expected);

    // Writing the same values again must give identical bytes, so the blank lines between sections
    // may not pile up.
    IniFile again(Name());
    again.WriteString(QStringLiteral("Language"), QStringLiteral("new"), QStringLiteral("Neu"));
    again.WriteString(QStringLiteral("Other"), QStringLiteral("X"), QStringLiteral(" y "));
    again.UpdateFile();
    EXPECT_EQ(Content(), expected);  // names matched in any case, nothing appended twice
}

// An entry is judged by the line it would form. "[Note]" with value "[Note]" gives
// "[Note]=[Note]", which starts and ends like a section heading, while "[Note" with "x" gives
// "[Note=x", which has no closing bracket and stays an entry.
TEST(IniLines, CanHoldOnlyWhatReadsBackAsTheSameEntry)
{
    struct Case {
        const char* name;
        const char* value;
        bool holds;
    };
    const Case cases[] = {
        {"Save", "Save", true},      {"", "", true},          {"Hint", " spaced hint ", true},
        {"a", "b=c", true},          {"a=b", "a=b", false},   {"two\r\nlines", "x", false},
        {"x", "two\nlines", false},  {" padded", "x", false}, {";comment", "x", false},
        {"[Note]", "[Note]", false}, {"[Note", "x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniFile::CanHold(QString::fromUtf8(c.name), QString::fromUtf8(c.value)), c.holds) << c.name;
}

TEST_F(IniOnDisk, RefusesEntriesItCannotHoldAndUnwritableFiles)
{
    IniFile ini(Name());
    EXPECT_THROW(ini.WriteString(QStringLiteral("Language"), QStringLiteral("a=b"), QString()), Error);
    IniFile folder(m_temp.path());  // a folder reads as empty but cannot be written
    // Changing the entry succeeds because it happens in memory; the folder is only found
    // unwritable by UpdateFile.
    folder.WriteString(QStringLiteral("Language"), QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_THROW(folder.UpdateFile(), Error);
}
