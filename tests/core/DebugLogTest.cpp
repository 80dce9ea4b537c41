// The "/debug" switch and the lines the debug log appends.
#include "app/DebugLog.h"

#include "app/AppConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// Checks when the debug log is switched on and which bytes a logged line adds to its file. The
// switch tests go through LogSwitchOn and WriteLog, where the argument list or the application
// object decides. The tests on this fixture hand AppendLogLine a path of their own, so no switch
// is involved. Each of them gets a fresh temporary folder and reads the file back as raw bytes, so
// that line ends and encoding can be compared exactly.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.isValid()); }

    QString Name() const { return m_temp.filePath(QStringLiteral("log.txt")); }
    QByteArray Content() const
    {
        // A log that cannot be opened reads as empty, so a missing file shows up as a failed
        // comparison in the test.
        QFile file(Name());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_temp;
};

// Date, time and milliseconds with a blank after each make 10+1+8+1+3+1 = 24 characters, the
// offset the tests use to cut the stamp off. Only digits and separators are matched, not whether
// the date is a real one.
const QRegularExpression StampedLine(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} \\d{3} "));

}  // namespace

TEST(LogSwitch, OnlyTheFirstArgumentInAnyCaseSwitchesLoggingOn)
{
    struct Case {
        QStringList arguments;
        bool on;
    };
    // Letter case is ignored, but a trailing blank, a missing slash or another argument in front
    // leaves the log off. The empty list has not even a program name, so the function may not
    // count on one.
    const Case cases[] = {
        {{"pagewright"}, false},
        {{}, false},
        {{"pagewright", "/debug"}, true},
        {{"pagewright", "/DEBUG"}, true},
        {{"pagewright", "/DeBug"}, true},
        {{"pagewright", "book.ebp", "/debug"}, false},
        {{"pagewright", "/debug "}, false},
        {{"pagewright", "debug"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogSwitchOn(c.arguments), c.on) << c.arguments.join(u' ').toStdString();
}

// Without an application object there is no command line, so no switch:
// the line reaches neither place a log could be, beside the program or in
// the user's data folder. A unique line, since other tests may log at once.
TEST(LogSwitch, WithoutAnApplicationObjectNothingIsWritten)
{
    // The application object is the source of the command line here, so the test means something
    // only while none is alive. The next test keeps its own as a local for that reason.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const QString line = QStringLiteral("Compile Begin ") + QUuid::createUuid().toString();
    WriteLog(line);
    // The program's folder is worked out by hand, because Qt can name it only with an application
    // object: the link is resolved and the last path part dropped, so "/opt/x/core_tests" gives
    // "/opt/x".
    const QString places[] = {
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
    };
    for (const QString& folder : places) {
        QFile log(QDir(folder).filePath(QStringLiteral("log.txt")));
        // A log that is not there passes. One that exists may hold lines from elsewhere, so only
        // the unique line is looked for.
        if (log.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(log.readAll().contains(line.toUtf8())) << log.fileName().toStdString();
        }
    }
}

TEST(LogSwitch, WriteLogFollowsTheApplicationsCommandLine)
{
    // QCoreApplication keeps references to argc and argv, so these locals must be declared before
    // it and outlive it.
    int argc = 2;
    char program[] = "core_tests";
    char debugSwitch[] = "/Debug";
    char* argv[] = {program, debugSwitch, nullptr};
    const QCoreApplication app(argc, argv);
    const QString name = LogFileName();
    EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral("log.txt"));
    const bool existed = QFile::exists(name);
    // The size of a missing file is 0, so the later seek works for both a new log and one that was
    // there before.
    const qint64 before = QFileInfo(name).size();

    WriteLog(QStringLiteral("main window Create begin"));

    QFile log(name);
    // ReadWrite keeps the old content and allows the cut at the end.
    ASSERT_TRUE(log.open(QIODevice::ReadWrite));
    ASSERT_TRUE(log.seek(before));
    EXPECT_TRUE(log.readAll().endsWith(" main window Create begin\r\n"));
    // Puts the folder back as it was: an older log loses just the new line, a log made by this
    // test goes away.
    if (existed)
        log.resize(before);
    else
        log.remove();
}

TEST_F(LogFile, AppendsStampedCrLfLinesAfterOldContent)
{
    {
        // The inner block closes the file, so the old line is on disk before the first append.
        QFile file(Name());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old run\r\n");
    }
    AppendLogLine(Name(), QStringLiteral("Compile Begin"));
    AppendLogLine(Name(), QStringLiteral("apppath set to /opt/pägewright/"));

    const QByteArray content = Content();
    ASSERT_TRUE(content.startsWith("old run\r\n"));
    // "old run" and its CR LF are 9 bytes. Decoding comes before the cut at 24, so that offset
    // counts characters, and the "ä" comes out right only if the log is written as UTF-8.
    const QStringList lines = QString::fromUtf8(content.mid(9)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);  // two lines and the empty rest after the last CR LF
    EXPECT_TRUE(StampedLine.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(lines[0].mid(24), QStringLiteral("Compile Begin"));
    EXPECT_EQ(lines[1].mid(24), QStringLiteral("apppath set to /opt/pägewright/"));
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(LogFile, EmptyMessageGivesStampBlankAndCrLf)
{
    AppendLogLine(Name(), QString());
    const QByteArray content = Content();
    // 24 bytes of stamp, none of message and 2 for CR LF.
    ASSERT_EQ(content.size(), 26);
    EXPECT_TRUE(StampedLine.match(QString::fromUtf8(content)).hasMatch());
    EXPECT_TRUE(content.endsWith(" \r\n"));
}

TEST_F(LogFile, MessageIsWrittenUnchangedEvenWithLineBreaks)
{
    AppendLogLine(Name(), QStringLiteral("  a\nb  "));
    // One blank ends the stamp and two start the message. The line feed inside stays bare, and
    // just the end of the line gets CR LF.
    EXPECT_TRUE(Content().endsWith("   a\nb  \r\n"));
}

TEST_F(LogFile, UnwritableLogIsSkippedSilently)
{
    // A log "inside" a plain file cannot be created, even by the superuser.
    QFile blocker(m_temp.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = blocker.fileName() + QStringLiteral("/log.txt");
    // An exception here would fail the test, so the call has to return normally although the file
    // cannot be opened.
    AppendLogLine(impossible, QStringLiteral("Compile Begin"));
    EXPECT_FALSE(QFile::exists(impossible));
    EXPECT_EQ(blocker.size(), 0);
}
