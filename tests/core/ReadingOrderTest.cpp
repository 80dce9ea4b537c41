// Contents by links from the start page: navigation first, repeated headers
// and in-page jumps ignored, a link cycle walked once, unreached pages kept.
#include "compile/SourceMarks.h"
#include "compile/SourceTree.h"
#include "project/ReadingOrder.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// The header every page carries: links on most pages are no chapters.
QByteArray Page(const QByteArray& title, const QByteArray& body)
{
    return "<html><head><title>" + title + " - The Site</title></head><body>"
           "<div class=header><a href='/index.html'>Home</a> <a href='/about.html'>About</a></div>" + body + "</body></html>";
}

}  // namespace

TEST(LinksToc, FollowsTheSitesOwnOrder)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    // The start page lists the chapters in its navigation, two of them; its
    // one text link counts less and is claimed by chapter two instead.
    WriteFile(root + "index.html", Page("Home",
                                        "<nav><a href='ch2/index.html'>Two</a> <a href='ch1/index.html'>One</a></nav>"
                                        "<p>See <a href='ch2/b.html'>b</a>.</p>"));
    WriteFile(root + "ch1/index.html", Page("Chapter One",
                                            "<a href='#s1'>jump</a> <a href='a.html'>A</a> <a href='b.html'>B</a>"
                                            " <a href='../ch2/index.html'>next chapter</a>"));
    WriteFile(root + "ch1/a.html", Page("A", "<a href='b.html'>B</a> <a href='index.html'>up</a>"));  // a cycle
    WriteFile(root + "ch1/b.html", Page("B", "<a href='a.html'>A</a>"));
    WriteFile(root + "ch2/index.html", Page("Chapter Two",
                                            "<div role=navigation><a href='../index.html'>home</a></div>"
                                            "<a href='b.html#x'>Two B</a> <a href='b.html'>again</a>"));
    WriteFile(root + "ch2/b.html", Page("Two B", "<a href='../ch1/a.html'>not below this folder</a>"));
    WriteFile(root + "about.html", Page("About", ""));
    WriteFile(root + "lost.html", Page("Lost", ""));
    WriteFile(root + "sub/deep/x.html", "<title>X</title>");
    WriteFile(root + "notes.txt", "not a page");

    auto files = NewSourceTree();
    LoadSourceFolder(*files, root);
    MarkStartPage(*files, files->FindNode([](const TreeNode& n) {
        return n.Cell(SourceColumn::RealPath).Text().endsWith(u"/index.html") && n.Level() == 1;
    }));
    auto toc = NewTocTree();
    QStringList read;
    LinksToc(*files, *toc, root, [&](const QString& path) { read << path; });

    EXPECT_EQ(TocLines(*toc).join(u'\n').toStdString(),
              QStringList({"eBook\t", "  Home\tindex.html", "  Chapter Two\tch2\\index.html", "    Two B\tch2\\b.html",
                           "  Chapter One\tch1\\index.html", "    A\tch1\\a.html", "    B\tch1\\b.html",
                           "  Other pages\t", "    sub\t", "      deep\t", "        X\tsub\\deep\\x.html",
                           "    About\tabout.html", "    Lost\tlost.html"})
                  .join(u'\n')
                  .toStdString());
    EXPECT_EQ(read.size(), 9);
}

TEST(LinksToc, SharedTitleSuffix)
{
    struct Case {
        const char* what;
        QStringList titles;
        QString suffix;
    };
    const Case cases[] = {
        {"most share it", {"A — Docs 3.1", "B — Docs 3.1", "C"}, " — Docs 3.1"},
        {"half is not most", {"A | Site", "B | Other"}, ""},
        {"the last separator counts", {"A - x - Site", "B - Site", "C - Site"}, " - Site"},
        {"a title that is only the suffix keeps nothing out", {"- Site"}, ""},
        {"none", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SharedTitleSuffix(c.titles).toStdString(), c.suffix.toStdString()) << c.what;
}

// A small book whose chapters link back and next: each chapter is linked
// from three of five pages, which is no header.
TEST(LinksToc, BackAndNextLinksOfASmallBookAreNoHeader)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    WriteFile(root + "index.html",
              "<title>Book</title><a href='c/1.html'>1</a><a href='c/2.html'>2</a>"
              "<a href='c/3.html'>3</a><a href='c/4.html'>4</a>");
    for (int i = 1; i <= 4; ++i)
        WriteFile(root + QStringLiteral("c/%1.html").arg(i),
                  QStringLiteral("<title>%1</title><a href='%2.html'>back</a> <a href='%3.html'>next</a>")
                      .arg(i)
                      .arg(i - 1)
                      .arg(i + 1)
                      .toUtf8());
    auto files = NewSourceTree();
    LoadSourceFolder(*files, root);
    ChooseStartPage(*files);
    auto toc = NewTocTree();
    LinksToc(*files, *toc, root);
    EXPECT_EQ(TocLines(*toc).join(u'|').toStdString(),
              "eBook\t|  Book\tindex.html|  1\tc\\1.html|  2\tc\\2.html|  3\tc\\3.html|  4\tc\\4.html");
}

// 200 pages joined by "next" links are one level of the contents, in order,
// not a staircase 200 levels deep; a chapter with one page keeps it below.
TEST(LinksToc, AChainOfNextLinksStaysAtOneLevel)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    WriteFile(root + "index.html", "<title>Book</title><a href='p/1.html'>start reading</a>");
    constexpr int Pages = 200;
    for (int i = 1; i <= Pages; ++i)
        WriteFile(root + QStringLiteral("p/%1.html").arg(i),
                  QStringLiteral("<title>P%1</title><a href='%2.html'>back</a> <a href='%3.html'>next</a>")
                      .arg(i)
                      .arg(i - 1)
                      .arg(i < Pages ? i + 1 : i)
                      .toUtf8());
    auto files = NewSourceTree();
    LoadSourceFolder(*files, root);
    ChooseStartPage(*files);
    auto toc = NewTocTree();
    LinksToc(*files, *toc, root);
    QStringList expected{"eBook\t", "  Book\tindex.html"};
    for (int i = 1; i <= Pages; ++i)
        expected << QStringLiteral("  P%1\tp\\%1.html").arg(i);
    EXPECT_EQ(TocLines(*toc), expected);
}
