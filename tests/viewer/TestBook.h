// A small web site compiled into a real book by the core, for the viewer's
// tests: pages, a style sheet, a picture and a script.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

// Readable QString values in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace pw::test {

struct BookOptions {
    bool Print = false;
    bool Copy = false;
    bool ViewSource = false;
    bool EnableToc = true;
    bool ShowToc = true;
    bool WithSplash = false;
    QByteArray BookKey = "pinebox";
    // The viewer program the book is built on; empty: a stand-in of some
    // program bytes followed by the viewer's icon image.
    QString ViewerImage = {};
    // The starter the book begins with, the viewer then travelling inside;
    // empty: the book begins with the viewer.
    QString StarterImage = {};
    QString IconFile = {};  // the author's icon, when not empty
    QString SigningKeyFile = {};  // the secret key file the book is signed with, when not empty
};

// The site, compiled into <dir>/book.exe. Pages: "index.html" (the start
// page, searched, links to the second chapter, shows images\leaf.png),
// "chapter\second.html" (searched, holds Chinese text, a paragraph "care"
// under the heading "Watering", and is taller than a window), "notes.html" (not
// searched, holds "zucchini"), and "global" and "splash", files whose names
// are those of entries that are not pages. The table of contents lists
// index.html, chapter\second.html and below it notes.html.
class TestBook {
public:
    explicit TestBook(const BookOptions& options = {});
    QString Path() const { return m_dir.filePath(QStringLiteral("book.exe")); }
    QString Dir() const { return m_dir.path(); }
    QByteArray Bytes() const;

private:
    QTemporaryDir m_dir;
};

// The viewer's icon image as the build appends it.
QByteArray ViewerIconImage();

// A new signing key named `name`, written to <folder>/NAME.pwkey and its
// ".pub" beside it; answers the secret key file's path.
QString NewKeyFile(const QString& folder, const QString& name);

// Writes `bytes` to `path` with execute bits; answers the path.
QString WriteFile(const QString& path, const QByteArray& bytes);

}  // namespace pw::test
