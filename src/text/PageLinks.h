// The references a web page or a style sheet makes to other files, and the
// anchors it offers, with the line each stands on.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace pw {

// Most UTF-8 bytes of a page that are parsed for references; the viewer's
// search reads no further either. The parser's work grows with the number
// of tags times the nesting depth: a page whose estimate of that passes
// PageLinksWholeWork (deeply nested hostile pages) is parsed in pieces of at
// most PageLinksPieceTags tags, each cut where a tag starts; a piece loses
// the context of the ones before it (ids of table rows cut off from their
// table are dropped, for one).
inline constexpr qsizetype PageLinksMaxBytes = 8 << 20;
inline constexpr qsizetype PageLinksPieceTags = 4096;
inline constexpr qsizetype PageLinksWholeWork = qsizetype(1) << 26;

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
    bool Cut = false;  // the page was longer than PageLinksMaxBytes
};

// Parses UTF-8 page text as HTML5 (nothing fetched, no scripts) and answers
// its references: href of a, area and link; src of every element; srcset;
// poster, background, object data; SVG href; and the url() and @import of
// style elements and style attributes. Template contents are left out.
// Never throws for any input. Reentrant.
PageLinks ReadPageLinks(QByteArrayView utf8);

// The url() and @import addresses of style sheet text, as resources, lines
// counted from `firstLine`. Comments are skipped. Never throws. Reentrant.
std::vector<PageReference> ReadStyleReferences(QStringView css, int firstLine = 1);

}  // namespace pw
