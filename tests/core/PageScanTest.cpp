// The page scan against gumbo's tree: the same title, anchors and
// references, and the same text but for blanks (docs/PAGE-TEXT.md), on
// tricky pages, generated pages and, where installed, the Python docs.
#include "page/PageLinks.h"
#include "page/PageScan.h"
#include "page/PageText.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <set>

using namespace pw;

namespace {

// Text without its blanks: the scan may break words where the tree does
// not, or the other way round, and nothing else.
QByteArray Unblanked(QByteArray text)
{
    return text.replace(' ', QByteArray());
}

std::string Describe(const PageReference& reference)
{
    return reference.Url.toStdString() + " line " + std::to_string(reference.Line) + " kind "
           + std::to_string(int(reference.Kind)) + (reference.InNavigation ? " nav" : "")
           + (reference.IsFrame ? " frame" : "");
}

// The distinct references: the tree builder clones misnested formatting
// elements (an <a> reopened after a block), each clone with the
// references of the first; the scan reads each element once.
std::set<std::string> Described(const std::vector<PageReference>& references)
{
    std::set<std::string> described;
    for (const PageReference& reference : references)
        described.insert(Describe(reference));
    return described;
}

std::set<QString> Distinct(const QStringList& anchors)
{
    return {anchors.begin(), anchors.end()};
}

void ExpectSameAsTree(const QByteArray& page, const std::string& what)
{
    PageText treeText;
    const PageLinks tree = ReadPageLinksFromTree(page, &treeText);
    const PageScan scan = ScanPage(page, true);
    EXPECT_EQ(scan.Links.Title, tree.Title) << what;
    EXPECT_EQ(Distinct(scan.Links.Anchors), Distinct(tree.Anchors)) << what;
    EXPECT_EQ(Described(scan.Links.References), Described(tree.References)) << what;
    EXPECT_EQ(scan.Text.Title, treeText.Title) << what;
    EXPECT_EQ(Unblanked(scan.Text.Body), Unblanked(treeText.Body)) << what;
    EXPECT_EQ(Unblanked(scan.Text.Headings), Unblanked(treeText.Headings)) << what;
}

}  // namespace

TEST(PageScan, ReadsWhatTheTreeReadsOnTrickyPages)
{
    const char* pages[] = {
        "<html><head><title> A &amp; B </title><style>p{color:red}</style><script>var hidden = 1;</script></head>"
        "<body><p>one<b>two</b></p><p>three&nbsp;&lt;four&gt;</p><ul><li>five</li><li>six</li></ul>"
        "<template>tpl</template>seven<br>eight</body></html>",
        "<title>T</title><h1>Intro<i>duction</i><script>no()</script></h1><p>text</p>"
        "<div><h2>Part&nbsp;<b>two</b></h2></div><h3>Three</h3>after<h6></h6><h4>Four</h4>",
        "<nav><a href=' a.html '>a</a><div role=navigation><a href=b.html name=n>b</a></div></nav>"
        "<a href=c.html id=c>c</a>",
        "<link rel=stylesheet href=s.css><link rel=canonical href=x.html><img src=i.png srcset='j.png 1x, k.png 2x'>"
        "<iframe src=f.html></iframe><object data=o.swf></object><video poster=p.png></video>"
        "<div style=\"background: url('bg.png')\"></div><style>@import 'imp.css';\n.x{background:url(u.png)}</style>",
        "<svg><a xlink:href=s1.html>x</a><image href=s2.png /><desc>d</desc></svg><title>Real</title>",
        "<template><a href=t.html id=t>in template</a><title>no</title></template><p id=p>x</p>",
        "<script>if (a<b) document.write('<a href=no.html>')</script><a href=yes.html>y</a>",
        "<script><!--<script>x</script>--></script><p>after</p>",
        "<textarea><a href=no.html>&amp;</a></textarea><xmp><b>raw</b></xmp><noscript><p>ns</p></noscript>t",
        "<p>&notit; &notin; &copy &#x41;&#65;&#0;&#x110000;&#128;</p>",
        "<math><mi>x</mi><annotation-xml><p>p</p></annotation-xml></math><svg><![CDATA[cdata]]></svg>",
        "<div id=a\nclass=b>\n<a\nhref=\"\nmulti.html\">m</a>\n<p style='x:url(\"\n./l.png\")'>",
        "<!DOCTYPE html><!-- <a href=c.html> --><a href=d.html>d</a><?pi <a href=e.html>?>",
        "<plaintext><a href=no.html>text",
        "<a href=x title='&quot;'>text</a>&",
        "<table><tr><td>cell</td></tr></table><p>para",
    };
    for (const char* page : pages)
        ExpectSameAsTree(page, page);
}

// Random well-formed content as authoring tools write it: blocks holding
// blocks, inline elements holding only inline ones, some end tags left out
// where HTML allows it.
class PageGenerator {
public:
    explicit PageGenerator(quint32 seed) : m_random(seed) {}

    QByteArray Blocks(int depth)
    {
        QByteArray html;
        for (int i = m_random.bounded(1, 4); i > 0; --i)
            html += Block(depth);
        return html;
    }

private:
    QByteArray Block(int depth)
    {
        static const char* containers[] = {"div", "section", "nav", "blockquote", "article"};
        switch (depth > 3 ? 0 : m_random.bounded(7)) {
        case 0:
            return "<p>" + Inline(2) + (m_random.bounded(2) ? "</p>" : "") + "\n";
        case 1: {
            const QByteArray level = QByteArray::number(m_random.bounded(1, 7));
            return "<h" + level + " id=h" + QByteArray::number(m_counter++) + ">" + Inline(1) + "</h" + level + ">";
        }
        case 2: {
            QByteArray list = "<ul>";
            for (int i = m_random.bounded(1, 4); i > 0; --i)
                list += "<li>" + Inline(1) + (m_random.bounded(2) ? "</li>" : "");
            return list + "</ul>";
        }
        case 3:
            return "<table><tr><td>" + Inline(1) + "<td>" + Blocks(depth + 1) + "</table>";
        case 4:
            return "<pre>x\n  " + Inline(1) + "</pre><script>var s = '<a href=no.html>';</script>";
        default: {
            const char* name = containers[m_random.bounded(int(std::size(containers)))];
            return QByteArray("<") + name + " id=c" + QByteArray::number(m_counter++) + ">" + Blocks(depth + 1) + "</"
                   + name + ">";
        }
        }
    }

    QByteArray Inline(int depth)
    {
        static const char* words[] = {"word ", "more text", " &amp; ", "&eacute;t&eacute;", "\n", "x&nbsp;y "};
        static const char* elements[] = {"b", "em", "span", "code", "a href=x.html", "a href='y.html#z' name=n"};
        QByteArray html;
        for (int i = m_random.bounded(1, 4); i > 0; --i) {
            const int pick = m_random.bounded(depth > 0 ? 10 : 6);
            if (pick < 6) {
                html += words[pick];
            } else if (pick == 6) {
                html += "<img src=i.png alt=''><br>";
            } else {
                const QByteArray element = elements[m_random.bounded(int(std::size(elements)))];
                const QByteArray name = element.left(element.indexOf(' ') < 0 ? element.size() : element.indexOf(' '));
                html += "<" + element + ">" + Inline(depth - 1) + "<!-- c --></" + name + ">";
            }
        }
        return html;
    }

    QRandomGenerator m_random;
    int m_counter = 0;
};

// Generated pages; the seed is fixed so a failure repeats.
TEST(PageScan, ReadsWhatTheTreeReadsOnGeneratedPages)
{
    PageGenerator generator(26);
    for (int i = 0; i < 300 && !HasFailure(); ++i) {
        const QByteArray page = "<!DOCTYPE html><html><head><title>Page " + QByteArray::number(i)
                                + "</title><link rel=stylesheet href=s.css></head><body>" + generator.Blocks(0)
                                + "</body></html>";
        ExpectSameAsTree(page, page.toStdString());
    }
}

// Real documentation: Debian's python3.11-doc, when installed (the bench
// needs it; the test runs without it).
TEST(PageScan, ReadsWhatTheTreeReadsOnThePythonDocs)
{
    const QString folder = QStringLiteral("/usr/share/doc/python3.11/html");
    int pages = 0;
    for (QDirIterator it(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext() && !HasFailure();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ExpectSameAsTree(file.readAll(), file.fileName().toStdString());
        ++pages;
    }
    if (pages == 0)
        GTEST_SKIP() << "python3.11-doc is not installed";
}

// The tree's text walk took the first title element of any kind for the
// page's title, an SVG one too; the scan takes the document's title, as
// the links and the contents always did, and reads an SVG title as text.
TEST(PageScan, TakesTheDocumentTitleNotAnSvgOne)
{
    const PageScan scan = ScanPage("<svg><title>icon</title></svg><title>Real</title><p>x", false);
    EXPECT_EQ(scan.Text.Title, "Real");
    EXPECT_EQ(scan.Text.Body, "icon x");
}
