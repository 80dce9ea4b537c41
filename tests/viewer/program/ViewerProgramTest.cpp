// The viewer as a reader starts it: a compiled book run as a program, the
// viewer opening a named book, and books it must refuse.
#include "TestBook.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// The defaults describe a failed run, so a value that was not filled in cannot pass for a success.
struct ProgramRun {
    int exitCode = -1;
    bool crashed = true;
    QString out;
    QString err;
};

ProgramRun Start(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Blocks for up to a minute. QProcess goes on collecting both output channels while it waits,
    // so a talkative program does not stall on a full pipe, and the text is read afterwards.
    process.waitForFinished(60000);
    return {process.exitCode(), process.exitStatus() != QProcess::NormalExit,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

bool HasColour(const QImage& image, QRgb colour)
{
    // Alpha is masked off on both sides, so the red, green and blue values must match exactly but
    // opacity plays no part. The search ends at the first hit.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                return true;
    return false;
}

class ViewerProgramTest : public ::testing::Test {
protected:
    // The book is built once and shared by the tests of this suite, so a test must not change it.
    // A test that needs a damaged book writes an altered copy into m_dir, which is new for each
    // test.
    static void SetUpTestSuite() { s_book = new test::TestBook({.ViewerImage = PW_VIEWER_IMAGE}); }
    static void TearDownTestSuite() { delete s_book; }
    QString Png(const char* name) const { return m_dir.filePath(name); }
    static test::TestBook* s_book;
    QTemporaryDir m_dir;
};
test::TestBook* ViewerProgramTest::s_book = nullptr;

}  // namespace

TEST_F(ViewerProgramTest, ACompiledBookRunAsAProgramRendersItsStartPage)
{
    const ProgramRun run = Start(s_book->Path(), {"--render", Png("start.png")});
    // Asserted first, so that a failed run reports what the program wrote to its error channel and
    // not just a missing picture.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("title: Garden Notes"));
    const QImage image(Png("start.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(HasColour(image, qRgb(0xf4, 0xf1, 0xe8))) << "the style sheet's background";
    EXPECT_TRUE(HasColour(image, qRgb(0x3c, 0x9a, 0x4f))) << "the picture";
}

TEST_F(ViewerProgramTest, TheViewerOpensANamedBookOnAnotherPage)
{
    const ProgramRun run = Start(PW_VIEWER_IMAGE,
                                 {s_book->Path(), "--page", "chapter\\second.html", "--render", Png("2.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("title: Second Chapter"));
    EXPECT_FALSE(QImage(Png("2.png")).isNull());
}

TEST_F(ViewerProgramTest, DamagedBooksAreRefusedWithAMessageAndNoCrash)
{
    const QByteArray good = s_book->Bytes();
    // The cut takes 1000 bytes off the end and leaves the beginning whole, so the file can still
    // be started as a program and has to find the damage itself.
    const QString truncated = test::WriteFile(m_dir.filePath("truncated.exe"), good.left(good.size() - 1000));
    // Both ways of opening the book are covered: run by itself, and named to the separate viewer.
    // Both runs are finished before the first check.
    for (const ProgramRun& run : {Start(truncated, {"--render", Png("x.png")}),
                                  Start(PW_VIEWER_IMAGE, {truncated, "--render", Png("y.png")})}) {
        EXPECT_FALSE(run.crashed);
        // Exit code 2 stands for a refused book, while the next test expects 1 for a missing book
        // or an unknown option.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("damaged") || run.err.contains("not a Pagewright book")) << run.err.toStdString();
    }
    // A refused book must not leave a picture behind that could be taken for a result.
    EXPECT_FALSE(QFile::exists(Png("x.png")));
}

TEST_F(ViewerProgramTest, TheViewerWithoutABookSaysWhatItIs)
{
    const ProgramRun run = Start(PW_VIEWER_IMAGE, {"--render", Png("none.png")});
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Pagewright book viewer"));
    EXPECT_EQ(Start(PW_VIEWER_IMAGE, {"--version"}).exitCode, 0);
    EXPECT_TRUE(Start(PW_VIEWER_IMAGE, {"--help"}).out.contains("--render"));
    EXPECT_EQ(Start(PW_VIEWER_IMAGE, {"--bogus"}).exitCode, 1);
}
