// The book checker on a small site with one fault planted for each finding:
// the exact list it must give, and hostile pages it must get through.
#include "compile/BookCheck.h"
#include "compile/SourceMarks.h"
#include "compile/SourceTree.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace pw;

namespace {

// One line per reference, so that each finding's line is its place here.
const QByteArray IndexPage = R"html(<html><head><title>Start</title>
<link rel="stylesheet" href="style.css">
<script src="https://cdn.example.com/lib.js"></script>
<link rel="canonical" href="https://example.com/index.html">
</head><body id="top-of-page">
<a href="a.html">fine</a> <a href="https://example.com/">a plain outside link is fine</a>
<a href="missing.html">missing</a>
<a href="secret.html">excluded</a>
<a href="a.html#nowhere">bad fragment</a> <a href="a.html#here">good fragment</a> <a href="a.html#top">top</a>
<a href="../up.html">outside</a>
<a href="sub/">folder</a>
<a href="A.HTML">letter case</a>
<img srcset="img/pic.png 1x, img/gone.png 2x">
<a href="%FF.html">not UTF-8</a>
<a href="Dup.html">one</a> <a href="latin.html">latin</a> <a href="big.html">big</a>
<a href="#top-of-page">jump</a> <a href="#lost">lost jump</a> <a href="mailto:me@example.com">mail</a>
<p style="background: url('img/pic.png')">styled</p>
</body></html>
)html";

// One finding as the checker must report it. The line is 0 where the finding concerns a whole file
// or the whole book, and the page is empty where it belongs to no page.
struct Expected {
    const char* level;
    const char* code;
    QString page;
    int line;
    QString reference;
};

}  // namespace

// Each test writes its files first and then calls Check(), which scans the folder as it stands at
// that moment.
class BookCheckTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.path() + u'/' + name; }

    // Returns void because the ASSERT macros leave the function they stand in with a plain return.
    void MakeSite()
    {
        WriteFile(Path("index.html"), IndexPage);
        // This page has the id "here" but none called "top", yet the link to a.html#top must give
        // no finding. The link back to index.html makes a cycle.
        WriteFile(Path("a.html"), "<title>A</title><h1 id=here>A</h1><a href='index.html'>back</a>");
        WriteFile(Path("secret.html"), "<title>Secret</title>");
        WriteFile(Path("orphan.html"), "<title>Nobody links here</title>");
        WriteFile(Path("style.css"),
                  "/* url(commented.png) */\n@import \"https://fonts.example.com/f.css\";\n"
                  "body { background: url(img/pic.png) }\n.x { background: url( \"bg.png\" ) }\n");
        WriteFile(Path("img/pic.png"), "png");
        WriteFile(Path("sub/page.html"), "<title>Sub</title>");
        // The two names differ only in letter case. Only Dup.html is linked from the start page,
        // so dup.html is also expected as unreachable.
        WriteFile(Path("Dup.html"), "<title>Dup</title>");
        WriteFile(Path("dup.html"), "<title>dup</title>");
        // The page declares UTF-8, but the byte E9 followed by "<" is not valid UTF-8.
        WriteFile(Path("latin.html"), "<meta charset=utf-8'><title>caf\xE9</title>");
        WriteFile(Path("big.html"), "<title>Big</title>" + QByteArray(9 << 20, 'x'));
        WriteFile(Path("toc-only.html"), "<title>In the contents only</title>");
        // The path has 100 + 1 + 100 + 1 + 60 + 4 = 266 characters, more than the 255 bytes an
        // entry name may have, while each part alone is short enough for the file system.
        const QString deep = QString("d").repeated(100) + u'/' + QString("e").repeated(100) + u'/';
        WriteFile(Path(deep + QString("f").repeated(60) + ".png"), "png");
        // 2147483648 bytes, one more than a signed 32-bit size can hold.
        QFile huge(Path("huge.bin"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 31));  // sparse
        // Nothing ever writes to this pipe, so a checker that opened it for reading in the usual
        // way would wait forever. The expected list has no finding for it.
        ASSERT_EQ(mkfifo(QFile::encodeName(Path("pipe.dat")).constData(), 0600), 0);
    }

    // Builds the source tree and the contents tree afresh and checks them together. Every caller
    // therefore gets the three contents entries below, whatever files it wrote.
    CheckReport Check()
    {
        m_tree = NewSourceTree();
        LoadSourceFolder(*m_tree, m_dir.path() + u'/');
        ChooseStartPage(*m_tree);
        // Takes secret.html out of the book, so that a link to it is "excluded" and not "missing".
        // Where a test has no such file, the loop changes nothing.
        for (TreeNode* node : m_tree->Nodes())
            if (node->Cell(SourceColumn::Source).Text() == u"secret.html")
                ToggleInclude(*m_tree, node);
        m_toc = NewTocTree();
        TreeNode* top = m_toc->AddChild(nullptr);
        for (const auto& [title, path] :
             {std::pair{"Only here", "toc-only.html"}, {"Gone", "nothere.html"}, {"Empty", ""}}) {
            TreeNode* entry = m_toc->AddChild(top);
            m_toc->SetCell(entry, TocColumn::Toc, QString::fromUtf8(title));
            m_toc->SetCell(entry, TocColumn::ResPath, QString::fromUtf8(path));
        }
        // The checker gets plain pointers; the fixture owns both trees and keeps them alive beyond
        // the call.
        return CheckBook({m_tree.get(), m_dir.path() + u'/', {}, m_toc.get()});
    }

    QTemporaryDir m_dir;
    // Held here and not in Check(), which hands out pointers to them. The next Check() replaces
    // both.
    std::unique_ptr<TreeModel> m_tree, m_toc;
};

// Each planted fault gives exactly its finding, at its line; what is fine
// (outside links clicked, fragments found, data and mail addresses) gives none.
TEST_F(BookCheckTest, FindsEachPlantedFaultAndNothingElse)
{
    MakeSite();
    const CheckReport report = Check();
    const QString deep = QString("d").repeated(100) + u'/' + QString("e").repeated(100) + u'/'
                         + QString("f").repeated(60) + ".png";
    const Expected expected[] = {
        {"error", "long-name", deep, 0, deep},
        {"error", "case-clash", "dup.html", 0, "Dup.html"},
        {"error", "too-large", "huge.bin", 0, "huge.bin"},
        {"warning", "large-page", "big.html", 0, "big.html"},
        {"warning", "network", "index.html", 3, "https://cdn.example.com/lib.js"},
        {"warning", "missing", "index.html", 7, "missing.html"},
        {"warning", "excluded", "index.html", 8, "secret.html"},
        {"warning", "fragment", "index.html", 9, "a.html#nowhere"},
        {"warning", "outside", "index.html", 10, "../up.html"},
        {"warning", "folder", "index.html", 11, "sub/"},
        {"note", "case", "index.html", 12, "A.HTML"},
        {"warning", "missing", "index.html", 13, "img/gone.png"},
        {"warning", "missing", "index.html", 14, "%FF.html"},
        {"warning", "fragment", "index.html", 16, "#lost"},
        {"warning", "undecodable", "latin.html", 0, "latin.html"},
        {"warning", "unreachable", "orphan.html", 0, "orphan.html"},
        {"warning", "unreachable", "dup.html", 0, "dup.html"},
        {"warning", "unreachable", "sub/page.html", 0, "sub/page.html"},
        {"warning", "network", "style.css", 2, "https://fonts.example.com/f.css"},
        {"warning", "missing", "style.css", 4, "bg.png"},
        {"error", "book-too-large", "", 0, ""},
        {"warning", "contents", "", 3, "nothere.html"},
        {"warning", "contents", "", 4, "Empty"},
    };
    // Both lists become lines of text and are sorted, so the order of the findings is not tested,
    // but a missing, extra or doubled one is.
    QStringList got, want;
    // The reference goes in last because it may hold a percent sign, as "%FF.html" does; a later
    // arg() call would search the inserted text for markers too.
    for (const CheckFinding& f : report.Findings)
        got.push_back(
            QStringLiteral("%1 %2 %3:%4 %5").arg(SeverityName(f.Level), f.Code, f.Page).arg(f.Line).arg(f.Reference));
    for (const Expected& e : expected)
        want.push_back(QStringLiteral("%1 %2 %3:%4 %5").arg(e.level, e.code, e.page).arg(e.line).arg(e.reference));
    got.sort();
    want.sort();
    EXPECT_EQ(got.join(u'\n').toStdString(), want.join(u'\n').toStdString());
    // Ten HTML files were written, and secret.html is excluded.
    EXPECT_EQ(report.Pages, 9);
    EXPECT_FALSE(report.Stopped);
}

// The JSON document keeps its documented fields, and counts agree with the list.
TEST_F(BookCheckTest, JsonCarriesEveryFindingAndTheCounts)
{
    WriteFile(Path("index.html"), "<title>S</title>\n<img src='gone.png'>");
    const CheckReport report = Check();
    const QJsonObject json = CheckReportToJson(report);
    EXPECT_EQ(json["format"].toString(), u"pagewright-check");
    EXPECT_EQ(json["version"].toInt(), 1);
    EXPECT_EQ(json["warnings"].toInt(), 4);  // the picture and three contents entries
    // The picture's finding comes before those of the contents, so it is at index 0.
    const QJsonObject first = json["findings"].toArray().at(0).toObject();
    // Compares the whole object, so an added or renamed field fails the test as well as a wrong
    // value.
    EXPECT_EQ(first, (QJsonObject{{"severity", "warning"},
                                  {"code", "missing"},
                                  {"page", "index.html"},
                                  {"line", 2},
                                  {"reference", "gone.png"},
                                  {"reason", "no file of the source folder has this name"}}));
}

// Hostile pages end in bounded time without a crash: deep nesting, binary
// bytes, a link cycle, and every reference to itself.
TEST_F(BookCheckTest, HostilePagesEnd)
{
    // 37 is odd, so i * 37 runs through all 256 byte values before it repeats: the 4096 bytes hold
    // each value 16 times, zero included.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 37);
    // None of the 200000 links and 200001 div elements is closed, so a parser that calls itself
    // for each level could run out of stack.
    WriteFile(Path("index.html"),
              QByteArray("<a href='b.html'>").repeated(200000) + "<div>" + QByteArray("<div>").repeated(200000));
    WriteFile(
        Path("b.html"),
        "<a href='index.html'>cycle</a><a href='b.html#x'>self</a><a href='%'>bad</a><a href='%2e%2e/%2e%2e/x'>up</a>");
    WriteFile(Path("binary.html"), binary);
    WriteFile(Path("empty.html"), "");
    const CheckReport report = Check();
    // The start page, b.html, the binary file and the empty file all count as pages.
    EXPECT_EQ(report.Pages, 4);
    QStringList codes;
    for (const CheckFinding& f : report.Findings)
        if (f.Page == u"b.html")
            codes << f.Code;
    // In the order of the links: b.html has no id "x", "%" names no file, and "%2e%2e/%2e%2e/x"
    // decodes to "../../x", which leaves the folder. The link that closes the cycle gives nothing.
    EXPECT_EQ(codes.join(u' ').toStdString(), "fragment missing outside");
}

// A long ordinary page is parsed whole: the id of a table row far down is
// found (parsed in pieces, the row would lose its table and its id).
TEST_F(BookCheckTest, AnchorsFarDownALongTableAreFound)
{
    // All 5000 links, about 220 KB of rows, point to the one row after them. If its id were lost,
    // fragment warnings would join the three counted below.
    const QByteArray rows = QByteArray("<tr><td><a href='#row-last'>x</a></td></tr>\n").repeated(5000);
    WriteFile(Path("index.html"), "<title>S</title><table>" + rows + "<tr id='row-last'><td>end</td></tr></table>");
    const CheckReport report = Check();
    EXPECT_EQ(report.Count(Severity::Warning), 3);  // the three contents entries only
}
