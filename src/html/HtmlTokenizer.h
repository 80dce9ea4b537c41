// The HTML tokenizer: UTF-8 page text to tags, text, comments and doctypes,
// as the WHATWG HTML standard tokenizes, without building a tree.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pw::html {

// How the text after a start tag is read; the reader of the tokens decides
// from the element it is in (script, style, title ...).
enum class TextMode {
    Data,  // markup and character references
    Rcdata,  // character references, no markup but the element's end tag (title, textarea)
    Rawtext,  // no markup but the element's end tag (style, xmp, iframe, noembed, noframes)
    ScriptData,  // as Rawtext, with the script's escaped and double-escaped comment forms
    Plaintext,  // text to the end (plaintext)
    CdataSection,  // only as a first mode: the inside of <![CDATA[ ... ]]>
};

struct Attribute {
    std::string_view Name;  // lower case
    std::string_view Value;  // character references decoded
    std::size_t ValueOffset = 0;  // where the value starts in the input (of the name when there is none)
};

struct Tag {
    std::string_view Name;  // lower case
    std::span<const Attribute> Attributes;  // in order, later duplicates of a name dropped
    bool SelfClosing = false;
    std::size_t Offset = 0;  // of its '<' in the input
    std::size_t End = 0;  // just past its '>'
};

struct Doctype {
    std::string_view Name;
    std::string_view PublicId, SystemId;
    bool HasName = false, HasPublicId = false, HasSystemId = false;
    bool ForceQuirks = false;
};

// What the tokens go to. Text comes in pieces: adjacent calls are one run
// of text. The views live until the call returns.
class TokenSink {
public:
    virtual ~TokenSink() = default;
    virtual void Text(std::string_view text) = 0;
    // Answers how the text after the tag is read.
    virtual TextMode StartTag(const Tag& tag) = 0;
    virtual void EndTag(const Tag& tag) = 0;
    virtual void Comment(std::string_view) {}
    virtual void DoctypeToken(const Doctype&) {}
    // Whether "<![CDATA[" here opens a CDATA section (inside SVG or MathML)
    // rather than a comment.
    virtual bool InForeignContent() const { return false; }
};

// Tokenizes `input`, UTF-8 with line ends as written (a carriage return counts
// as white space where the standard names a line feed, and stays in the text
// as it stands), handing every token to `sink` in order. Parse errors are
// not reported: the tokens are what the standard makes of them. `firstMode`
// and `lastStartTag` start the tokenizer inside an element, as a fragment
// parse does. Linear in the input; never throws but what `sink` throws.
// Reentrant.
void Tokenize(std::string_view input, TokenSink& sink, TextMode firstMode = TextMode::Data,
              std::string_view lastStartTag = {});

// The decoded text of the longest named character reference that `name`
// starts with ("amp;", "notin;", "not"), and that reference's length; an
// empty text when none. Names end with ';' but for the old ones that may
// stand without it.
struct NamedReference {
    std::string_view Name;
    std::string_view Text;
};
NamedReference LongestNamedReference(std::string_view name);

}  // namespace pw::html
