// The readable text of a web page, for the reader's full-text search.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <gumbo.h>

namespace pw {

// UTF-8, as the search index stores it.
struct PageText {
    QByteArray Title;  // the first title element's text
    QByteArray Body;  // every other text a reader sees, in document order
    QByteArray Headings;  // the text of each h1-h6 in document order, one blank apart; also in Body
};

// Reads UTF-8 page text in one pass of the HTML tokenizer (ScanPage) and
// answers its title, headings and body text: tags dropped,
// character references decoded, the contents of scripts, style sheets and
// templates left out, white space collapsed to single blanks, element
// boundaries that break a line (paragraphs, cells, list items, <br> ...)
// kept as one blank. Never throws for any input. Reentrant.
PageText ExtractPageText(QByteArrayView utf8);

// ExtractPageText by a walk over gumbo's tree of the page (parsed as
// ParsePage does): the reference the scan is held to in the tests and the
// bench.
PageText ExtractPageTextFromTree(QByteArrayView utf8);

// Gathers ExtractPageText's text from the parse of each piece of a page in
// turn, for a walk that reads the parse for more than the text.
class PageTextCollector {
public:
    void Walk(const GumboNode& document);
    PageText Take() const { return {m_title.Text(), m_body.Text(), m_headings.Text()}; }

private:
    // Text with white space collapsed; a pending blank is written only
    // before the next visible character.
    class Sink {
    public:
        void Append(const char* text);
        void Break() { m_pendingBlank = true; }
        const QByteArray& Text() const { return m_text; }

    private:
        QByteArray m_text;
        bool m_pendingBlank = false;
    };

    // Body text, written to the headings too while inside one.
    void Append(const char* text);
    void Break();

    Sink m_title, m_body, m_headings;
    bool m_haveTitle = false;
    int m_headingDepth = 0;
};

}  // namespace pw
