// Page text through the scan, and through gumbo's tree for comparison.
#include "page/PageText.h"

#include "page/PageParse.h"
#include "page/PageScan.h"

#include <vector>

namespace pw {

namespace {

// Turns parsed HTML into title, body and heading text. PageTextCollector::Walk visits a gumbo tree
// in document order from its own stack and sends the text to three sinks, which collapse white
// space by holding a blank back until the next word. The sinks, the heading depth and the title
// flag outlast a Walk call, so successive pieces of a page add up to one result, read with Take at
// the end. ExtractPageText gets its text from ScanPage instead.
bool IsHidden(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
        return true;
    default:
        return false;
    }
}

// Elements whose start or end separates the words on either side.
bool BreaksWords(GumboTag tag)
{
    // Inline elements join their neighbours: "<b>H</b>ello" gives "Hello", while two table cells
    // "a" and "b" give "a b". A tag not listed here, an unknown one included, breaks words.
    switch (tag) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_ABBR:
    case GUMBO_TAG_B:
    case GUMBO_TAG_BDI:
    case GUMBO_TAG_BDO:
    case GUMBO_TAG_CITE:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_DATA:
    case GUMBO_TAG_DFN:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_I:
    case GUMBO_TAG_KBD:
    case GUMBO_TAG_MARK:
    case GUMBO_TAG_Q:
    case GUMBO_TAG_RUBY:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SAMP:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_TIME:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_U:
    case GUMBO_TAG_VAR:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_NOBR:
        return false;
    default:
        return true;
    }
}

bool IsHeading(GumboTag tag)
{
    // Relies on gumbo numbering H1 to H6 in one unbroken run.
    return tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6;
}

bool IsSpace(char c)
{
    // A no-break space is not among these, so it stays in the text as part of a word.
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// For element nodes only: a document keeps its children in another member of the union `v`.
const GumboNode* ChildAt(const GumboNode* node, unsigned i)
{
    return static_cast<const GumboNode*>(node->v.element.children.data[i]);
}

}  // namespace

void PageTextCollector::Sink::Append(const char* text)
{
    // A word may continue across calls: "ab" followed by "c d" gives "abc d", as no blank or
    // Break() came between the two.
    for (const char* c = text; *c;) {
        if (IsSpace(*c)) {
            Break();
            ++c;
            continue;
        }
        const char* word = c;
        while (*c && !IsSpace(*c))
            ++c;
        // Written before a word and not after one, so the text neither begins nor ends with a
        // collapsed blank.
        if (m_pendingBlank && !m_text.isEmpty())
            m_text.append(' ');
        m_pendingBlank = false;
        m_text.append(word, c - word);
    }
}

void PageTextCollector::Append(const char* text)
{
    m_body.Append(text);
    if (m_headingDepth > 0)
        m_headings.Append(text);
}

void PageTextCollector::Break()
{
    // Both sinks are told even outside a heading, which keeps the words of two successive headings
    // apart in m_headings.
    m_body.Break();
    m_headings.Break();
}

// Walks the tree without recursion, so deep hostile nesting cannot exhaust
// the stack. An element that breaks words leaves a mark that ends it.
void PageTextCollector::Walk(const GumboNode& document)
{
    // The two End steps are marks pushed beneath an element's children, so they are popped once
    // the whole subtree is done.
    enum class Step { Visit, EndElement, EndHeading };
    std::vector<std::pair<const GumboNode*, Step>> pending{{&document, Step::Visit}};
    while (!pending.empty()) {
        const auto [node, step] = pending.back();
        pending.pop_back();
        if (step != Step::Visit) {
            Break();
            // Subtracts 1 for EndHeading and 0 for EndElement. A count is kept because headings
            // can nest through other elements.
            m_headingDepth -= step == Step::EndHeading;
            continue;
        }
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
            Append(node->v.text.text);
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
            continue;
        if (node->type == GUMBO_NODE_ELEMENT) {
            const GumboTag tag = node->v.element.tag;
            // The first title counts even when it is empty. A later one falls through and is read
            // as body text.
            if (tag == GUMBO_TAG_TITLE && !m_haveTitle) {
                m_haveTitle = true;
                for (unsigned i = 0; i < node->v.element.children.length; ++i) {
                    const GumboNode* child = ChildAt(node, i);
                    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                        m_title.Append(child->v.text.text);
                }
                continue;
            }
            if (tag == GUMBO_TAG_HEAD) {
                // Of the head only the title is text a reader sees.
                for (unsigned i = node->v.element.children.length; i-- > 0;)
                    if (ChildAt(node, i)->type == GUMBO_NODE_ELEMENT
                        && ChildAt(node, i)->v.element.tag == GUMBO_TAG_TITLE)
                        pending.push_back({ChildAt(node, i), Step::Visit});
                continue;
            }
            if (IsHidden(tag))
                continue;
            if (IsHeading(tag)) {
                Break();
                ++m_headingDepth;
                pending.push_back({node, Step::EndHeading});
            } else if (BreaksWords(tag)) {
                Break();
                pending.push_back({node, Step::EndElement});
            }
        }
        const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children
                                                                        : node->v.element.children;
        // Pushed last to first, so that the stack hands them back in document order.
        for (unsigned i = children.length; i-- > 0;)
            pending.push_back({static_cast<const GumboNode*>(children.data[i]), Step::Visit});
    }
    // The next piece starts a new word.
    Break();
}

PageText ExtractPageText(QByteArrayView utf8)
{
    return ScanPage(utf8, false).Text;
}

PageText ExtractPageTextFromTree(QByteArrayView utf8)
{
    PageTextCollector collector;
    ParsePage(utf8, [&](const GumboNode& document, int) { collector.Walk(document); });
    return collector.Take();
}

}  // namespace pw
