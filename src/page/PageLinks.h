// The references a web page or a style sheet makes to other files, and the
// anchors it offers, with the line each stands on.
#pragma once

#include "page/PageText.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace pw {

enum class ReferenceKind {
    Link,  // opened when the reader clicks it (a, area, and links that load nothing)
    Resource,  // loaded with the page: pictures, scripts, style sheets, fonts, frames
};

struct PageReference {
    QString Url;  // the address as written, surrounding blanks removed
    int Line = 0;  // 1-based
    ReferenceKind Kind = ReferenceKind::Link;
    bool InNavigation = false;  // inside <nav> or an element whose role is navigation
    bool IsFrame = false;  // a frame or iframe: a page shown inside the page
};

struct PageLinks {
    QString Title;  // the first title element's text, blanks collapsed
    std::vector<PageReference> References;  // in document order
    QStringList Anchors;  // every id, and the names of <a> elements
    bool Cut = false;  // the page was longer than PageParseMaxBytes
};

// Reads UTF-8 page text in one pass of the HTML tokenizer (ScanPage) and
// answers its references: href of a, area and link; src of every element; srcset;
// poster, background, object data; SVG href; and the url() and @import of
// style elements and style attributes. Template contents are left out.
// With `text`, the page's search text (ExtractPageText) is read in the same
// pass. Never throws for any input. Reentrant.
PageLinks ReadPageLinks(QByteArrayView utf8, PageText* text = nullptr);

// ReadPageLinks by a walk over gumbo's tree of the page (parsed as
// ParsePage does): the reference the scan is held to in the tests and the
// bench.
PageLinks ReadPageLinksFromTree(QByteArrayView utf8, PageText* text = nullptr);

// The rules shared by the scan and the tree walk.
// `url` without the ASCII white space around it.
QString TrimmedUrl(const QString& url);
// Whether a <link> of this rel loads its target (a style sheet, an icon
// ...) rather than merely naming a page (canonical, next, author ...).
bool RelLoads(const QString& rel);
// Whether an element of this role is navigation.
bool RoleIsNavigation(const QString& role);
// The addresses of a srcset: candidates split at commas, each address
// ending at white space, its descriptors dropped.
QStringList SrcsetUrls(const QString& srcset);

// The url() and @import addresses of style sheet text, as resources, lines
// counted from `firstLine`. Comments are skipped. Never throws. Reentrant.
std::vector<PageReference> ReadStyleReferences(QStringView css, int firstLine = 1);

}  // namespace pw
