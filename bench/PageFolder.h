// The folder of pages a benchmark reads, and its pages.
#pragma once

#include "compile/SourceTree.h"
#include "page/HtmlDecoder.h"
#include "tree/TreeModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

// The folder `argument` names, or one `make` fills in `work` with a number
// of pages: the one `argument` gives, else `defaultPages`. Ends with '/'.
inline QString PageFolder(const QString& argument, const QTemporaryDir& work, int defaultPages,
                          const std::function<void(const QString& root, int pages)>& make)
{
    if (QFileInfo(argument).isDir())
        return QDir(argument).absolutePath() + u'/';
    const QString root = work.path() + QStringLiteral("/site/");
    make(root, argument.isEmpty() ? defaultPages : argument.toInt());
    return root;
}

// The included ".html"/".htm" pages of the file tree, as the check and
// "Auto TOC" read them.
inline QStringList IncludedPages(const pw::TreeModel& tree)
{
    QStringList pages;
    for (const pw::TreeNode* node : tree.Nodes()) {
        const QString path = node->Cell(pw::SourceColumn::RealPath).Text();
        const QString suffix = QFileInfo(path).suffix().toLower();
        if ((suffix == u"html" || suffix == u"htm") && node->Cell(pw::SourceColumn::Include).IsTrue())
            pages << path;
    }
    return pages;
}

// Reads every page whole, plainly or decoded as the check decodes it; the
// bytes read.
inline qint64 ReadPages(const QStringList& pages, bool decode = false)
{
    qint64 total = 0;
    for (const QString& path : pages) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        total += decode ? pw::DecodeHtmlStream(bytes).toUtf8().size() : bytes.size();
    }
    return total;
}
