// One pass over a page's tokens: a small stack of the open elements' kinds
// stands in for the tree, enough to tell hidden text, headings, navigation,
// template contents and SVG or MathML apart.
#include "page/PageScan.h"

#include "html/HtmlTokenizer.h"
#include "page/PageParse.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pw {

namespace {

using html::TextMode;

// What an element is, for the text and the links.
enum ElementFlag : uint32_t {
    Inline = 1 << 0,  // its tags do not separate words
    Void = 1 << 1,  // never holds anything
    Hidden = 1 << 2,  // its contents are no text a reader sees (template, noscript)
    Heading = 1 << 3,
    Navigation = 1 << 4,
    Template = 1 << 5,  // its contents are no part of the document
    Title = 1 << 6,
    Style = 1 << 7,
    Script = 1 << 8,
    Rcdata = 1 << 9,
    Rawtext = 1 << 10,
    Plaintext = 1 << 11,
    Svg = 1 << 12,
    MathMl = 1 << 13,
    LeavesForeign = 1 << 14,  // closes SVG or MathML content it appears in
    ClosesItsKind = 1 << 15,  // a start tag closes an open one of the same name (p, li ...)
    Anchor = 1 << 16,  // a or area: clicked, not loaded
    Frame = 1 << 17,
    LinkElement = 1 << 18,
    ObjectElement = 1 << 19,
    TableElement = 1 << 20,
    TableContext = 1 << 21,  // a title right inside is moved before the table (table, tbody, tr ...)
    // On the stack only:
    Foreign = 1 << 24,  // an SVG or MathML element
    HtmlInside = 1 << 25,  // a foreign element whose children are HTML (foreignObject, desc, mi ...)
};

struct KnownElement {
    std::string_view Name;
    uint32_t Flags;
};

constexpr KnownElement KnownElements[] = {
    {"a", Inline | Anchor},
    {"abbr", Inline},
    {"annotation-xml", HtmlInside},
    {"area", Void | Anchor},
    {"b", Inline | LeavesForeign},
    {"base", Void},
    {"bdi", Inline},
    {"bdo", Inline},
    {"big", Inline | LeavesForeign},
    {"blockquote", LeavesForeign},
    {"body", LeavesForeign},
    {"br", Void | LeavesForeign},
    {"center", LeavesForeign},
    {"cite", Inline},
    {"code", Inline | LeavesForeign},
    {"col", Void},
    {"data", Inline},
    {"dd", LeavesForeign | ClosesItsKind},
    {"desc", HtmlInside},
    {"dfn", Inline},
    {"div", LeavesForeign},
    {"dl", LeavesForeign},
    {"dt", LeavesForeign | ClosesItsKind},
    {"em", Inline | LeavesForeign},
    {"embed", Void | LeavesForeign},
    {"font", Inline},
    {"foreignobject", HtmlInside},
    {"frame", Void | Frame},
    {"h1", Heading | LeavesForeign},
    {"h2", Heading | LeavesForeign},
    {"h3", Heading | LeavesForeign},
    {"h4", Heading | LeavesForeign},
    {"h5", Heading | LeavesForeign},
    {"h6", Heading | LeavesForeign},
    {"head", LeavesForeign},
    {"hr", Void | LeavesForeign},
    {"i", Inline | LeavesForeign},
    {"iframe", Rawtext | Frame},
    {"img", Void | LeavesForeign},
    {"input", Void},
    {"kbd", Inline},
    {"keygen", Void},
    {"li", LeavesForeign | ClosesItsKind},
    {"link", Void | LinkElement},
    {"listing", LeavesForeign},
    {"mark", Inline},
    {"math", MathMl},
    {"menu", LeavesForeign},
    {"meta", Void | LeavesForeign},
    {"mi", HtmlInside},
    {"mn", HtmlInside},
    {"mo", HtmlInside},
    {"ms", HtmlInside},
    {"mtext", HtmlInside},
    {"nav", Navigation},
    {"nobr", Inline | LeavesForeign},
    {"noembed", Rawtext},
    {"noframes", Rawtext},
    {"noscript", Hidden},
    {"object", ObjectElement},
    {"ol", LeavesForeign},
    {"option", ClosesItsKind},
    {"p", LeavesForeign | ClosesItsKind},
    {"param", Void},
    {"plaintext", Plaintext},
    {"pre", LeavesForeign},
    {"q", Inline},
    {"ruby", Inline | LeavesForeign},
    {"s", Inline | LeavesForeign},
    {"samp", Inline},
    {"script", Script},
    {"small", Inline | LeavesForeign},
    {"source", Void},
    {"span", Inline | LeavesForeign},
    {"strike", Inline | LeavesForeign},
    {"strong", Inline | LeavesForeign},
    {"style", Style | Rawtext},
    {"sub", Inline | LeavesForeign},
    {"sup", Inline | LeavesForeign},
    {"svg", Svg},
    {"table", LeavesForeign | TableElement | TableContext},
    {"tbody", TableContext},
    {"td", ClosesItsKind},
    {"template", Hidden | Template},
    {"textarea", Rcdata},
    {"tfoot", TableContext},
    {"th", ClosesItsKind},
    {"thead", TableContext},
    {"time", Inline},
    {"title", Title | Rcdata | HtmlInside},
    {"tr", ClosesItsKind | TableContext},
    {"track", Void},
    {"tt", Inline | LeavesForeign},
    {"u", Inline | LeavesForeign},
    {"ul", LeavesForeign},
    {"var", Inline | LeavesForeign},
    {"wbr", Void},
    {"xmp", Rawtext},
};

uint32_t NameHash(std::string_view name)
{
    uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash;
}

// KnownElements by the hash of their names, open addressing: one string
// comparison for most tags.
class ElementTable {
public:
    ElementTable()
    {
        for (const KnownElement& element : KnownElements) {
            size_t slot = NameHash(element.Name) % Slots;
            while (!m_slots[slot].Name.empty())
                slot = (slot + 1) % Slots;
            m_slots[slot] = element;
        }
    }

    uint32_t FlagsOf(std::string_view name, uint32_t hash) const
    {
        for (size_t slot = hash % Slots;; slot = (slot + 1) % Slots) {
            if (m_slots[slot].Name.empty())
                return 0;
            if (m_slots[slot].Name == name)
                return m_slots[slot].Flags;
        }
    }

private:
    static constexpr size_t Slots = 256;
    static_assert(std::size(KnownElements) < Slots / 2);
    KnownElement m_slots[Slots] = {};
};

uint32_t FlagsOf(std::string_view name, uint32_t hash)
{
    static const ElementTable table;
    return table.FlagsOf(name, hash);
}

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Text with ASCII white space collapsed; a pending blank is written only
// before the next visible character. NULs, which the tree leaves out, too.
class TextSink {
public:
    void Append(std::string_view text)
    {
        const size_t old = m_text.size();
        m_text.resize(old + text.size() + 1);
        char* out = m_text.data() + old;
        for (const char c : text) {
            if (IsAsciiSpace(c)) {
                m_pendingBlank = true;
            } else if (c != 0) {
                if (m_pendingBlank && out != m_text.data())
                    *out++ = ' ';
                m_pendingBlank = false;
                *out++ = c;
            }
        }
        m_text.resize(size_t(out - m_text.data()));
    }
    void Break() { m_pendingBlank = true; }
    QByteArray Take() { return QByteArray(m_text.data(), qsizetype(m_text.size())); }

private:
    std::string m_text;
    bool m_pendingBlank = false;
};

struct OpenElement {
    uint32_t Hash;  // of its name
    uint32_t Flags;
    uint64_t Serial;  // the order it was opened in
};

// The element stack's depth beyond which elements are no longer followed,
// and how far down an end tag looks for its element: both bound the work on
// hostile pages.
constexpr size_t MaxOpenElements = 1024;
constexpr size_t EndTagReach = 64;

class Scanner final : public html::TokenSink {
public:
    Scanner(QByteArrayView page, bool withLinks, bool titleOnly)
        : m_page(page), m_withLinks(withLinks), m_titleOnly(titleOnly)
    {}

    PageScan Take()
    {
        PageScan scan;
        scan.Text = {m_title.Take(), m_body.Take(), m_headings.Take()};
        scan.Links = std::move(m_links);
        scan.Links.Title = QString::fromUtf8(scan.Text.Title);
        return scan;
    }

    // Whether the title's end tag was read and nothing after it can move
    // another title before it.
    bool TitleFinal() const { return m_titleDone && !m_titleInTable; }

    void Text(std::string_view text) override
    {
        if (m_inTitle) {
            m_title.Append(text);
            return;
        }
        if (m_styleText)
            m_style.append(text);
        if (m_titleOnly || m_hiddenDepth > 0 || m_rawHidden)
            return;
        m_body.Append(text);
        if (m_headingDepth > 0)
            m_headings.Append(text);
    }

    TextMode StartTag(const html::Tag& tag) override
    {
        const uint32_t hash = NameHash(tag.Name);
        const uint32_t known = FlagsOf(tag.Name, hash);
        if (InForeignContent() && (known & LeavesForeign))
            LeaveForeign();
        const bool html = !InForeignContent();
        uint32_t flags = html ? known : Foreign | (known & (HtmlInside | Script | Style | Inline));
        if (known & (Svg | MathMl))
            flags |= Foreign;
        if (html && (known & ClosesItsKind))
            CloseSibling(hash);
        if (html && (known & Heading) && !m_open.empty() && (m_open.back().Flags & Heading))
            Pop();
        if (!(known & Inline))
            BreakWords();
        if (m_withLinks && m_templateDepth == 0) {
            const html::Attribute* role = Find(tag, "role");
            if (role && RoleIsNavigation(FromUtf8(role->Value)))
                flags |= Navigation;
            AddReferences(tag, known, (flags & Foreign) && InSvg(flags));
        }
        if (html && (known & Title) && m_templateDepth == 0 && TakesTitle()) {
            m_haveTitle = true;
            m_inTitle = true;
            return TextMode::Rcdata;
        }
        if (!(flags & Void) && !((flags & Foreign) && tag.SelfClosing))
            Push(hash, flags);
        if ((flags & (Script | Style)) && !((flags & Foreign) && tag.SelfClosing)) {
            // The tree leaves scripts and style sheets out of the text in
            // SVG too, where their text is read as markup.
            m_rawHidden = true;
            m_styleText = (flags & Style) && m_templateDepth == 0 && m_withLinks;
            m_styleLine = m_styleText ? LineAt(tag.End) : 0;
        }
        if (!html)
            return TextMode::Data;
        if (flags & Script)
            return TextMode::ScriptData;
        if (flags & Rcdata)
            return TextMode::Rcdata;
        if (flags & Rawtext)
            return TextMode::Rawtext;
        if (flags & Plaintext)
            return TextMode::Plaintext;
        return TextMode::Data;
    }

    void EndTag(const html::Tag& tag) override
    {
        if (m_inTitle) {
            m_inTitle = false;
            m_titleDone = true;
            return;
        }
        if (m_rawHidden) {
            m_rawHidden = false;
            if (m_styleText)
                AddStyleReferences();
        }
        const uint32_t hash = NameHash(tag.Name);
        const uint32_t known = FlagsOf(tag.Name, hash);
        if (!(known & Inline))
            BreakWords();
        if (known & Heading)
            CloseHeading();
        else
            CloseOpen(hash, EndTagReach);
    }

    bool InForeignContent() const override
    {
        return !m_open.empty() && (m_open.back().Flags & Foreign) && !(m_open.back().Flags & HtmlInside);
    }

    // The end of the input inside a script or style.
    void Finish()
    {
        if (m_styleText)
            AddStyleReferences();
    }

private:
    // Whether a title element here is the document's title: the first, or
    // one the tree moves before a table that holds the first.
    bool TakesTitle()
    {
        const OpenElement* table = nullptr;
        for (size_t i = m_open.size(); i-- > 0 && !table;)
            table = (m_open[i].Flags & TableElement) ? &m_open[i] : nullptr;
        const bool fostered = table && !m_open.empty() && (m_open.back().Flags & TableContext);
        if (m_haveTitle && !(fostered && table->Serial < m_titleSerial && table->Serial != m_titleFosteredFrom))
            return false;
        m_title = TextSink();
        m_titleSerial = ++m_serial;
        m_titleFosteredFrom = fostered ? table->Serial : 0;
        m_titleInTable = table != nullptr;
        return true;
    }

    void BreakWords()
    {
        m_body.Break();
        m_headings.Break();
    }

    void Push(uint32_t hash, uint32_t flags)
    {
        if (m_open.size() >= MaxOpenElements)
            return;
        m_open.push_back({hash, flags, ++m_serial});
        Count(flags, +1);
    }

    void Pop()
    {
        Count(m_open.back().Flags, -1);
        m_open.pop_back();
    }

    void Count(uint32_t flags, int step)
    {
        m_hiddenDepth += (flags & Hidden) ? step : 0;
        m_headingDepth += (flags & Heading) ? step : 0;
        m_navigationDepth += (flags & Navigation) ? step : 0;
        m_templateDepth += (flags & Template) ? step : 0;
    }

    // Closes the element of `hash` and all opened after it, when it is
    // among the `reach` most recently opened ones.
    void CloseOpen(uint32_t hash, size_t reach)
    {
        const size_t lowest = m_open.size() > reach ? m_open.size() - reach : 0;
        for (size_t i = m_open.size(); i-- > lowest;) {
            if (m_open[i].Hash == hash) {
                while (m_open.size() > i)
                    Pop();
                return;
            }
        }
    }

    // A p, li, dt ... start tag closes an open one of its name that only
    // inline elements stand above.
    void CloseSibling(uint32_t hash)
    {
        for (size_t i = m_open.size(); i-- > 0;) {
            if (m_open[i].Hash == hash) {
                while (m_open.size() > i)
                    Pop();
                return;
            }
            if (!(m_open[i].Flags & Inline))
                return;
        }
    }

    // Any heading's end tag closes the open heading, whatever its level.
    void CloseHeading()
    {
        const size_t lowest = m_open.size() > EndTagReach ? m_open.size() - EndTagReach : 0;
        for (size_t i = m_open.size(); i-- > lowest;) {
            if ((m_open[i].Flags & Heading) && !(m_open[i].Flags & Foreign)) {
                while (m_open.size() > i)
                    Pop();
                return;
            }
        }
    }

    void LeaveForeign()
    {
        while (InForeignContent())
            Pop();
    }

    int LineAt(size_t offset)
    {
        if (offset < m_lineOffset) {
            m_lineOffset = 0;
            m_line = 1;
        }
        const char* from = m_page.data() + m_lineOffset;
        const char* to = m_page.data() + std::min<size_t>(offset, size_t(m_page.size()));
        for (const char* at = from; (at = static_cast<const char*>(std::memchr(at, '\n', size_t(to - at)))); ++at)
            ++m_line;
        m_lineOffset = size_t(to - m_page.data());
        return m_line;
    }

    void Add(QString url, size_t offset, ReferenceKind kind, bool frame = false)
    {
        m_links.References.push_back({std::move(url), LineAt(offset), kind, m_navigationDepth > 0, frame});
    }

    void AddAll(std::vector<PageReference> references)
    {
        for (PageReference& reference : references) {
            reference.InNavigation = m_navigationDepth > 0;
            m_links.References.push_back(std::move(reference));
        }
    }

    void AddStyleReferences()
    {
        AddAll(ReadStyleReferences(QString::fromUtf8(m_style.data(), qsizetype(m_style.size())), m_styleLine));
        m_style.clear();
        m_styleText = false;
    }

    static const html::Attribute* Find(const html::Tag& tag, std::string_view name)
    {
        for (const html::Attribute& attribute : tag.Attributes)
            if (attribute.Name == name)
                return &attribute;
        return nullptr;
    }

    // The tree walk's rules (ReadPageLinks) on one element's attributes;
    // like it they go by the element's name in SVG and MathML too.
    void AddReferences(const html::Tag& tag, uint32_t known, bool svg)
    {
        const bool clicked = (known & Anchor) != 0;
        const bool anchor = tag.Name == "a";
        for (const html::Attribute& attribute : tag.Attributes) {
            const std::string_view name = attribute.Name;
            if (name == "id" || (name == "name" && anchor)) {
                m_links.Anchors << FromUtf8(attribute.Value);
            } else if (name == "href" || name == "xlink:href") {
                const html::Attribute* rel = (known & LinkElement) ? Find(tag, "rel") : nullptr;
                const bool loads = (known & LinkElement) ? rel && RelLoads(FromUtf8(rel->Value)) : svg && !clicked;
                Add(TrimmedUrl(FromUtf8(attribute.Value)), attribute.ValueOffset,
                    loads ? ReferenceKind::Resource : ReferenceKind::Link);
            } else if (name == "src" || name == "poster" || name == "background"
                       || (name == "data" && (known & ObjectElement))) {
                Add(TrimmedUrl(FromUtf8(attribute.Value)), attribute.ValueOffset, ReferenceKind::Resource,
                    (known & Frame) != 0);
            } else if (name == "srcset") {
                for (const QString& url : SrcsetUrls(FromUtf8(attribute.Value)))
                    Add(url, attribute.ValueOffset, ReferenceKind::Resource);
            } else if (name == "style") {
                AddAll(ReadStyleReferences(FromUtf8(attribute.Value), LineAt(attribute.ValueOffset)));
            }
        }
    }

    // Whether an element of `flags` stands in SVG rather than MathML.
    bool InSvg(uint32_t flags) const
    {
        if (flags & Svg)
            return true;
        for (size_t i = m_open.size(); i-- > 0;) {
            if (!(m_open[i].Flags & Foreign))
                return false;
            if (m_open[i].Flags & (Svg | MathMl))
                return (m_open[i].Flags & Svg) != 0;
        }
        return false;
    }

    QByteArrayView m_page;
    bool m_withLinks, m_titleOnly;
    TextSink m_title, m_body, m_headings;
    PageLinks m_links;
    std::vector<OpenElement> m_open;
    int m_hiddenDepth = 0, m_headingDepth = 0, m_navigationDepth = 0, m_templateDepth = 0;
    bool m_haveTitle = false, m_inTitle = false, m_titleDone = false, m_titleInTable = false;
    uint64_t m_serial = 0, m_titleSerial = 0, m_titleFosteredFrom = 0;
    bool m_rawHidden = false, m_styleText = false;
    std::string m_style;
    int m_styleLine = 1;
    size_t m_lineOffset = 0;
    int m_line = 1;
};

// The page as read: at most PageParseMaxBytes, never ending inside a UTF-8
// sequence.
QByteArrayView Capped(QByteArrayView utf8)
{
    if (utf8.size() <= PageParseMaxBytes)
        return utf8;
    qsizetype end = PageParseMaxBytes;
    while (end > 0 && (uchar(utf8[end]) & 0xC0) == 0x80)
        --end;
    return utf8.first(end);
}

}  // namespace

PageScan ScanPage(QByteArrayView utf8, bool withLinks)
{
    const QByteArrayView page = Capped(utf8);
    Scanner scanner(page, withLinks, false);
    html::Tokenize(std::string_view(page.data(), size_t(page.size())), scanner);
    scanner.Finish();
    PageScan scan = scanner.Take();
    scan.Links.Cut = page.size() < utf8.size();
    return scan;
}

QString ScanTitle(QByteArrayView utf8, bool* closed)
{
    const QByteArrayView page = Capped(utf8);
    Scanner scanner(page, false, true);
    html::Tokenize(std::string_view(page.data(), size_t(page.size())), scanner);
    if (closed)
        *closed = scanner.TitleFinal();
    return scanner.Take().Links.Title;
}

}  // namespace pw
