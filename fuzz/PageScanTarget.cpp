// The HTML tokenizer and the page scan over it: any bytes, in every
// starting mode.
#include "TargetBodies.h"
#include "Targets.h"
#include "html/HtmlTokenizer.h"
#include "page/PageScan.h"

#include <algorithm>

namespace pw::fuzz {

namespace {

// Checks what every token must be, whatever the input.
class CheckingSink final : public html::TokenSink {
public:
    explicit CheckingSink(size_t inputSize) : m_inputSize(inputSize) {}

    void Text(std::string_view text) override { Require(!text.empty(), "a text piece is empty"); }

    // Compares each attribute name with those before it, so a tokenizer that keeps a duplicate is
    // caught. The mode it returns steers how the following bytes are read.
    html::TextMode StartTag(const html::Tag& tag) override
    {
        CheckTag(tag);
        for (size_t i = 0; i < tag.Attributes.size(); ++i) {
            for (size_t j = 0; j < i; ++j)
                Require(tag.Attributes[i].Name != tag.Attributes[j].Name, "an attribute name repeats");
            // An offset equal to the input size is allowed, since an empty value can stand at the
            // very end.
            Require(tag.Attributes[i].ValueOffset <= m_inputSize, "an attribute value lies past the input");
        }
        // Walk the modes as a page's elements would.
        static constexpr html::TextMode modes[] = {html::TextMode::Data, html::TextMode::Rcdata,
                                                   html::TextMode::Rawtext, html::TextMode::ScriptData,
                                                   html::TextMode::Data};
        // The name's length picks the mode, so the input itself steers the walk: "a" gives Rcdata,
        // "h1" Rawtext, "svg" ScriptData. Data is listed twice, so lengths 4 and 5 both return to
        // it.
        return modes[tag.Name.size() % std::size(modes)];
    }

    void EndTag(const html::Tag& tag) override { CheckTag(tag); }

    // The parity of the input size keeps the answer the same throughout a run, while inputs of odd
    // and even length cover both cases.
    bool InForeignContent() const override { return m_inputSize % 2 == 1; }

private:
    void CheckTag(const html::Tag& tag) const
    {
        Require(!tag.Name.empty(), "a tag has no name");
        // Only ASCII capitals are refused; other bytes may appear in a name.
        Require(std::none_of(tag.Name.begin(), tag.Name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }),
                "a tag name is not in lower case");
        // A tag covers at least one byte, and its end may equal the input size because End is
        // exclusive.
        Require(tag.Offset < tag.End && tag.End <= m_inputSize, "a tag lies outside the input");
    }

    size_t m_inputSize;
};

}  // namespace

void RunPageScan(QByteArrayView input)
{
    const std::string_view text(input.data(), size_t(input.size()));
    for (const html::TextMode mode :
         {html::TextMode::Data, html::TextMode::Rcdata, html::TextMode::ScriptData, html::TextMode::CdataSection}) {
        // The tokenizer's callbacks do the checking, so a run that returns has passed.
        CheckingSink sink(text.size());
        html::Tokenize(text, sink, mode, "script");
    }
    const PageScan scan = ScanPage(input, true);
    for (const QByteArray* field : {&scan.Text.Title, &scan.Text.Body, &scan.Text.Headings})
        Require(!field->startsWith(' ') && !field->endsWith(' ') && !field->contains("  "),
                "page text keeps a blank at an end or two in a row");
    // Line numbers start at 1, and only a line feed begins a new line: "a\nb" has two lines, and
    // an empty input has one.
    const int lines = int(input.count('\n')) + 1;
    for (const PageReference& reference : scan.Links.References)
        Require(reference.Line >= 1 && reference.Line <= lines, "a reference's line lies outside the page");
    // The title can be had by two routes, which must agree on malformed pages too.
    Require(ScanTitle(input) == scan.Links.Title, "the title alone differs from the page scan's");
}

QList<QByteArray> PageScanSeeds()
{
    // The seeds aim at hard places: script text that looks like a comment, foreign content, titles
    // inside a table, repeated attributes, odd comments and doctypes, and a style address broken
    // over two lines.
    return {
        "<!DOCTYPE html><html><head><title>T &amp; t</title><style>@import 'a.css';</style></head>"
        "<body><h1 id=x>Head</h1><nav><a href=' b.html '>b</a></nav><p>x&notin;y&#x41;</p></body></html>",
        "<script>if (a<b) { document.write('<!--<script>x</script>-->'); }</script><textarea>&lt;</textarea>",
        "<svg><a xlink:href=s.html><![CDATA[c]]></a><foreignObject><p>p</p></foreignObject></svg><math><mi>x",
        "<table><tr><td><title>A</title></td></tr><title>B</title></table><template><a id=t></template>",
        "<!-- a -- b --!><?pi?><!doctype html public \"p\" 'q'><a b=c b=d =e f='&amp=1'/><plaintext><x>",
        "<img srcset='a.png 1x, b.png 2x' style=\"background:url(\n'c.png')\"><iframe src=f.html></iframe>",
    };
}

}  // namespace pw::fuzz
