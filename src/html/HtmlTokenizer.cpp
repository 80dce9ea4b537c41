// The tokenizer's states, each a loop over the input: text runs are found
// with memchr and handed on as views of the input, so most bytes are looked
// at once by the C library's vector code and never copied.
#include "html/HtmlTokenizer.h"

#include "html/NamedReferences.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>

namespace pw::html {

namespace {

// Splits HTML into text, tags, comments and doctypes and hands them to a TokenSink in input order.
// Tokenize runs one Tokenizer, whose Run picks a state function by m_mode; these functions share
// the cursor m_at and leave it where the next one goes on. EmitTag closes the loop: the sink's
// answer to a start tag becomes the next mode, and an end tag returns to Data. Tokens are views of
// the input or of buffers the tokenizer reuses, so a sink must copy what it wants to keep.
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAlnum(char c)
{
    return IsAlpha(c) || IsDigit(c);
}

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// Touches ASCII letters only, so the bytes of longer UTF-8 sequences pass unchanged.
char Lower(char c)
{
    return IsUpper(c) ? char(c + ('a' - 'A')) : c;
}

// The value of a hexadecimal digit in either case, 15 for 'F', or -1 for any other byte, which
// ends the digits in ReadNumericReference.
int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    const char lower = Lower(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Does not check `c`; NumericReferenceValue has already turned surrogates and values past U+10FFFF
// into U+FFFD.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// What a numeric reference to C1 controls stands for (windows-1252).
char32_t NumericReferenceValue(uint32_t value)
{
    static constexpr char32_t c1[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                        0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    if (value >= 0x80 && value <= 0x9F)
        return c1[value - 0x80];
    return char32_t(value);
}

// Appends [from, to) to `out` with every NUL as U+FFFD.
void AppendReplacingNul(std::string& out, const char* from, const char* to)
{
    while (from < to) {
        const char* nul = static_cast<const char*>(std::memchr(from, 0, size_t(to - from)));
        const char* stop = nul ? nul : to;
        out.append(from, size_t(stop - from));
        if (!nul)
            return;
        out += ReplacementCharacter;
        from = nul + 1;
    }
}

class Tokenizer {
public:
    // Keeps pointers into `input`, which must outlive the tokenizer.
    Tokenizer(std::string_view input, TokenSink& sink)
        : m_begin(input.data()), m_at(input.data()), m_end(input.data() + input.size()), m_sink(sink)
    {}

    void Run(TextMode mode, std::string_view lastStartTag)
    {
        m_lastStartTag = lastStartTag;
        m_mode = mode;
        // The mode is looked up again on each turn because EmitTag may have changed it. Each state
        // function consumes at least one byte, so the loop ends.
        while (m_at < m_end) {
            switch (m_mode) {
            case TextMode::Data:
                DataText();
                break;
            case TextMode::Rcdata:
            case TextMode::Rawtext:
                ElementText();
                break;
            case TextMode::ScriptData:
                ScriptText();
                break;
            case TextMode::Plaintext:
                EmitReplacingNul(m_at, m_end);
                m_at = m_end;
                break;
            case TextMode::CdataSection:
                CdataSection();
                break;
            }
        }
    }

private:
    size_t Left() const { return size_t(m_end - m_at); }

    // With `ignoreCase` only the input is lowered, so `word` must be given in lower case. Nothing
    // is consumed.
    bool StartsWith(std::string_view word, bool ignoreCase) const
    {
        if (Left() < word.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i)
            if ((ignoreCase ? Lower(m_at[i]) : m_at[i]) != word[i])
                return false;
        return true;
    }

    void Emit(const char* from, const char* to)
    {
        // Empty runs are not reported, so callers need not test for text between two tokens.
        if (from < to)
            m_sink.Text(std::string_view(from, size_t(to - from)));
    }

    // The run is split at each NUL: "a", NUL, "b" reaches the sink as three texts, the middle one
    // U+FFFD. This keeps the other two as views of the input.
    void EmitReplacingNul(const char* from, const char* to)
    {
        while (from < to) {
            const char* nul = static_cast<const char*>(std::memchr(from, 0, size_t(to - from)));
            const char* stop = nul ? nul : to;
            Emit(from, stop);
            if (!nul)
                return;
            m_sink.Text(ReplacementCharacter);
            from = nul + 1;
        }
    }

    // Text of [from, to) with its character references decoded.
    void EmitWithReferences(const char* from, const char* to, bool replaceNul)
    {
        while (from < to) {
            const char* amp = static_cast<const char*>(std::memchr(from, '&', size_t(to - from)));
            const char* stop = amp ? amp : to;
            if (replaceNul)
                EmitReplacingNul(from, stop);
            else
                Emit(from, stop);
            if (!amp)
                return;
            // ReadReference works from m_at, so this function moves the shared cursor. Callers
            // must set m_at again afterwards, as DataText, ElementText and ScriptText's siblings
            // do through their saved positions.
            m_at = amp + 1;
            m_reference.clear();
            // `to` is the limit, so a reference never reaches past the text run into the '<' that
            // follows.
            if (ReadReference(to, false, m_reference)) {
                m_sink.Text(m_reference);
                from = m_at;
            } else {
                m_sink.Text("&");
                from = amp + 1;
            }
        }
    }

    // A character reference whose '&' is just before m_at and which ends by
    // `limit`: on success appended to `out` and consumed; otherwise nothing
    // is consumed and the '&' stands for itself.
    bool ReadReference(const char* limit, bool inAttribute, std::string& out)
    {
        if (m_at >= limit)
            return false;
        if (*m_at == '#')
            return ReadNumericReference(limit, out);
        if (!IsAlnum(*m_at))
            return false;
        // Collects no more letters and digits than the longest name has, plus one ';', which keeps
        // the search short on long runs.
        const char* end = m_at;
        while (end < limit && size_t(end - m_at) < NamedReferenceLongest && IsAlnum(*end))
            ++end;
        if (end < limit && *end == ';')
            ++end;
        // The match may be shorter than what was collected. If the table holds "not" but no longer
        // prefix of "notit;", only "not" is consumed and "it;" stays text.
        const NamedReference found = LongestNamedReference(std::string_view(m_at, size_t(end - m_at)));
        if (found.Name.empty())
            return false;
        const char* after = m_at + found.Name.size();
        // In an attribute "&copy=1" and "&copyx" stay as written, as old
        // pages' query strings need.
        if (inAttribute && found.Name.back() != ';' && after < limit && (*after == '=' || IsAlnum(*after)))
            return false;
        out += found.Text;
        m_at = after;
        return true;
    }

    bool ReadNumericReference(const char* limit, std::string& out)
    {
        const char* at = m_at + 1;
        const bool hex = at < limit && (*at == 'x' || *at == 'X');
        // Steps over the 'x' when there is one; adding the bool adds 0 or 1.
        at += hex;
        uint32_t value = 0;
        const char* digits = at;
        for (; at < limit; ++at) {
            const int digit = hex ? HexValue(*at) : (IsDigit(*at) ? *at - '0' : -1);
            if (digit < 0)
                break;
            // Capping at 0x110000 keeps any number of digits from overflowing: the largest next
            // step, 0x110000 * 16 + 15, still fits 32 bits. The cap itself lies past U+10FFFF, so
            // it ends up as U+FFFD.
            value = std::min<uint32_t>(value * (hex ? 16 : 10) + uint32_t(digit), 0x110000);
        }
        // "&#;" and "&#x" have no digits and are no references. m_at has not moved yet, so the
        // text is read as written.
        if (at == digits)
            return false;
        if (at < limit && *at == ';')
            ++at;
        AppendUtf8(out, NumericReferenceValue(value));
        m_at = at;
        return true;
    }

    void DataText()
    {
        const char* lt = static_cast<const char*>(std::memchr(m_at, '<', Left()));
        const char* stop = lt ? lt : m_end;
        // NULs are passed on as they are in this mode, unlike in the others that go through
        // EmitReplacingNul.
        EmitWithReferences(m_at, stop, false);
        // Needed because decoding references may have left m_at anywhere in the run.
        m_at = stop;
        if (lt) {
            ++m_at;
            TagOpen(lt);
        }
    }

    // Expects m_at just past the '<' at `lt`. Where no markup follows, only "<" is emitted and the
    // next byte is left for DataText.
    void TagOpen(const char* lt)
    {
        if (m_at == m_end) {
            m_sink.Text("<");
        } else if (*m_at == '!') {
            ++m_at;
            MarkupDeclaration();
        } else if (*m_at == '/') {
            ++m_at;
            EndTagOpen();
        } else if (IsAlpha(*m_at)) {
            TagName(lt, false);
        } else if (*m_at == '?') {
            // The '?' is not consumed first, so it becomes the first character of the comment.
            BogusComment();
        } else {
            m_sink.Text("<");
        }
    }

    // Expects m_at just past "</". "</>" yields nothing at all, and "</" before anything but a
    // letter or '>' starts a bogus comment.
    void EndTagOpen()
    {
        if (m_at == m_end)
            m_sink.Text("</");
        else if (IsAlpha(*m_at))
            TagName(m_at - 2, true);
        else if (*m_at == '>')
            ++m_at;
        else
            BogusComment();
    }

    // A name or value in [from, to): a view of the input when it reads as
    // written, else `copy` made lower case (for names) with NULs replaced.
    static std::string_view Normalized(const char* from, const char* to, bool lower, std::string& copy)
    {
        bool plain = true;
        for (const char* c = from; c < to && plain; ++c)
            plain = *c != 0 && !(lower && IsUpper(*c));
        // The view is good as long as the input is; the other return is good only until `copy`
        // changes, so each name that must live on needs its own string.
        if (plain)
            return std::string_view(from, size_t(to - from));
        copy.clear();
        for (const char* c = from; c < to; ++c) {
            if (*c == 0)
                copy += ReplacementCharacter;
            else
                copy += lower ? Lower(*c) : *c;
        }
        return copy;
    }

    void TagName(const char* lt, bool end)
    {
        const char* from = m_at;
        while (m_at < m_end && !IsSpace(*m_at) && *m_at != '/' && *m_at != '>')
            ++m_at;
        m_tag = Tag{};
        // Counted from the '<', also for end tags, for which EndTagOpen passes the place two bytes
        // back.
        m_tag.Offset = size_t(lt - m_begin);
        m_tag.Name = Normalized(from, m_at, true, m_tagName);
        m_attributeCount = 0;
        if (ReadAttributes())
            EmitTag(end);
    }

    // The attributes up to the tag's '>', consumed; false at the end of the
    // input, which drops the tag.
    bool ReadAttributes()
    {
        for (;;) {
            while (m_at < m_end && IsSpace(*m_at))
                ++m_at;
            if (m_at == m_end)
                return false;
            if (*m_at == '>') {
                ++m_at;
                return true;
            }
            if (*m_at == '/') {
                // A '/' that is not followed by '>' is skipped like a space: "<a/b>" is the tag
                // "a" with an attribute "b".
                ++m_at;
                if (m_at < m_end && *m_at == '>') {
                    ++m_at;
                    m_tag.SelfClosing = true;
                    return true;
                }
                continue;
            }
            // The byte here is no space, '/' or '>', so ReadAttribute consumes at least one and
            // the loop moves on.
            if (!ReadAttribute())
                return false;
        }
    }

    bool ReadAttribute()
    {
        const char* from = m_at;
        // A leading '=' belongs to the name: "<a =b>" has one attribute, named "=b". Without this
        // step the name would be empty.
        if (*m_at == '=')
            ++m_at;
        while (m_at < m_end && !IsSpace(*m_at) && *m_at != '/' && *m_at != '>' && *m_at != '=')
            ++m_at;
        // The three containers grow together and are never shrunk, so later tags reuse their slots
        // and string memory. Only the first m_attributeCount entries belong to the current tag.
        if (m_attributeCount == m_attributes.size()) {
            m_attributes.emplace_back();
            m_attributeNames.emplace_back();
            m_attributeValues.emplace_back();
        }
        // Taken after the growth above, which may move the elements of m_attributes.
        Attribute& attribute = m_attributes[m_attributeCount];
        attribute.Name = Normalized(from, m_at, true, m_attributeNames[m_attributeCount]);
        attribute.Value = {};
        // An attribute without a value keeps the offset of its name; ReadValue replaces it with
        // that of the value.
        attribute.ValueOffset = size_t(from - m_begin);
        while (m_at < m_end && IsSpace(*m_at))
            ++m_at;
        if (m_at < m_end && *m_at == '=') {
            ++m_at;
            while (m_at < m_end && IsSpace(*m_at))
                ++m_at;
            if (m_at == m_end)
                return false;
            // In "<a href=>" the value stays empty and the '>' is left for ReadAttributes to close
            // the tag.
            if (*m_at != '>' && !ReadValue(attribute, m_attributeValues[m_attributeCount]))
                return false;
        }
        const bool duplicate = std::any_of(m_attributes.begin(), m_attributes.begin() + ptrdiff_t(m_attributeCount),
                                           [&](const Attribute& earlier) { return earlier.Name == attribute.Name; });
        // The first of two equal names wins, compared after lowering, so "HREF" repeats "href". A
        // duplicate is dropped by not counting it; the next attribute then overwrites its slot.
        m_attributeCount += !duplicate;
        return true;
    }

    bool ReadValue(Attribute& attribute, std::string& copy)
    {
        // 0 stands for an unquoted value, which ends at white space or '>'. A '/' does not end it:
        // "<a href=x/>" has the value "x/" and is not self-closing.
        const char quote = *m_at == '"' || *m_at == '\'' ? *m_at : 0;
        m_at += quote != 0;
        attribute.ValueOffset = size_t(m_at - m_begin);
        const char* from = m_at;
        bool plain = true;
        while (m_at < m_end && (quote ? *m_at != quote : !IsSpace(*m_at) && *m_at != '>')) {
            plain = plain && *m_at != '&' && *m_at != 0;
            ++m_at;
        }
        // No closing quote, or no '>' after an unquoted value, before the input ends: false
        // travels up through ReadAttributes and the tag is dropped.
        if (m_at == m_end)
            return false;
        const char* to = m_at;
        m_at += quote != 0;
        if (plain) {
            attribute.Value = std::string_view(from, size_t(to - from));
            return true;
        }
        copy.clear();
        // ReadReference below moves m_at back into the value, so the place after it is saved here
        // and restored once the copy is done.
        const char* resume = m_at;
        for (const char* c = from; c < to;) {
            const char* amp = static_cast<const char*>(std::memchr(c, '&', size_t(to - c)));
            const char* stop = amp ? amp : to;
            AppendReplacingNul(copy, c, stop);
            if (!amp)
                break;
            m_at = amp + 1;
            // Bounded by `to`, so a reference cannot run over the closing quote. When none is
            // found the '&' is copied and reading goes on right behind it.
            if (ReadReference(to, true, copy)) {
                c = m_at;
            } else {
                copy += '&';
                c = amp + 1;
            }
        }
        m_at = resume;
        attribute.Value = copy;
        return true;
    }

    void EmitTag(bool end)
    {
        // Made only now, because adding attributes may have moved the array. It stays good until
        // the next tag is read.
        m_tag.Attributes = std::span<const Attribute>(m_attributes.data(), m_attributeCount);
        m_tag.End = size_t(m_at - m_begin);
        if (end) {
            m_sink.EndTag(m_tag);
            m_mode = TextMode::Data;
            return;
        }
        // The name may be a view of m_tagName, which the next tag overwrites, while
        // ReadAppropriateEndTag still needs it to recognise the end of the element.
        m_lastStartTagCopy.assign(m_tag.Name);
        m_lastStartTag = m_lastStartTagCopy;
        // The sink decides how the element's content is read, so the tag has to reach it before
        // any further input is looked at.
        m_mode = m_sink.StartTag(m_tag);
    }

    // Inside an element read as text, whether its end tag starts at m_at
    // (just past "</"); if so it is read and handed on.
    bool ReadAppropriateEndTag(const char* lt)
    {
        const char* at = m_at;
        while (at < m_end && IsAlpha(*at))
            ++at;
        // Letters that run to the end of the input are no end tag but text. An empty
        // m_lastStartTag matches nothing, since at least one letter is required here.
        if (at == m_at || at == m_end || size_t(at - m_at) != m_lastStartTag.size())
            return false;
        // The name must be complete: "</scripts>" or "</script1>" does not end a script.
        if (!IsSpace(*at) && *at != '/' && *at != '>')
            return false;
        for (size_t i = 0; i < m_lastStartTag.size(); ++i)
            if (Lower(m_at[i]) != m_lastStartTag[i])
                return false;
        const char* from = m_at;
        m_at = at;
        m_tag = Tag{};
        m_tag.Offset = size_t(lt - m_begin);
        m_tag.Name = Normalized(from, at, true, m_tagName);
        m_attributeCount = 0;
        if (ReadAttributes())
            EmitTag(true);
        // True even if the input ended among the attributes: the tag is then dropped, m_at is at
        // the end and no text is left to emit.
        return true;
    }

    // Text of an element read as RCDATA or RAWTEXT, to its end tag.
    void ElementText()
    {
        const bool references = m_mode == TextMode::Rcdata;
        // `from` marks the start of text not yet emitted. A '<' without '/' only moves m_at, so it
        // stays inside the run.
        for (const char* from = m_at;;) {
            const char* lt = static_cast<const char*>(std::memchr(m_at, '<', Left()));
            if (!lt) {
                Flush(from, m_end, references);
                m_at = m_end;
                return;
            }
            m_at = lt + 1;
            if (m_at < m_end && *m_at == '/') {
                ++m_at;
                const char* tagStart = m_at;
                // Emitted before the end tag is tried, so that the sink gets the text ahead of the
                // tag. Flush may move m_at, hence the restored tagStart.
                Flush(from, lt, references);
                m_at = tagStart;
                if (ReadAppropriateEndTag(lt))
                    return;
                // Not the right end tag: its "</" becomes the start of the next text run.
                from = lt;
                m_at = tagStart;
            }
        }
    }

    void Flush(const char* from, const char* to, bool references)
    {
        if (references)
            EmitWithReferences(from, to, true);
        else
            EmitReplacingNul(from, to);
    }

    // Script text with the states of its "<!--" escapes, a byte at a time
    // only inside them.
    void ScriptText()
    {
        // The order matters: `doubled` below compares with DoubleEscaped, so the three Double
        // states must stay last.
        enum class State { Plain, Escaped, EscapedDash, EscapedDashDash, DoubleEscaped, DoubleDash, DoubleDashDash };
        State state = State::Plain;
        const char* from = m_at;
        while (m_at < m_end) {
            if (state == State::Plain) {
                const char* lt = static_cast<const char*>(std::memchr(m_at, '<', Left()));
                if (!lt) {
                    m_at = m_end;
                    break;
                }
                m_at = lt + 1;
                if (m_at < m_end && *m_at == '/') {
                    ++m_at;
                    const char* tagStart = m_at;
                    EmitReplacingNul(from, lt);
                    if (ReadAppropriateEndTag(lt))
                        return;
                    from = lt;
                    m_at = tagStart;
                } else if (StartsWith("!--", false)) {
                    m_at += 3;
                    // "<!--" already ends in two dashes, so a '>' right after it, as in "<!-->",
                    // closes the escape at once.
                    state = State::EscapedDashDash;
                }
                continue;
            }
            const char c = *m_at;
            const bool doubled = state >= State::DoubleEscaped;
            if (c == '-') {
                ++m_at;
                // The first dash leads to the Dash state and each further one to DashDash, where
                // it stays, so "--->" closes the escape as "-->" does.
                state = state == State::Escaped || state == State::DoubleEscaped
                            ? (doubled ? State::DoubleDash : State::EscapedDash)
                            : (doubled ? State::DoubleDashDash : State::EscapedDashDash);
            } else if (c == '>' && (state == State::EscapedDashDash || state == State::DoubleDashDash)) {
                ++m_at;
                state = State::Plain;
            } else if (c == '<' && !doubled) {
                const char* lt = m_at;
                ++m_at;
                state = State::Escaped;
                if (m_at < m_end && *m_at == '/') {
                    ++m_at;
                    const char* tagStart = m_at;
                    EmitReplacingNul(from, lt);
                    // An escape does not hide the script's own end tag; only the doubled states
                    // do.
                    if (ReadAppropriateEndTag(lt))
                        return;
                    from = lt;
                    m_at = tagStart;
                } else if (m_at < m_end && IsAlpha(*m_at) && ReadsScriptName()) {
                    // In "<!--<script>a</script>b</script>" the inner start tag leads here, the
                    // first end tag only back to Escaped, and the second ends the element.
                    state = State::DoubleEscaped;
                }
            } else if (c == '<') {
                ++m_at;
                state = State::DoubleEscaped;
                if (m_at < m_end && *m_at == '/') {
                    ++m_at;
                    // Also called when no letter follows; ReadsScriptName then counts none and
                    // answers false.
                    if (ReadsScriptName())
                        state = State::Escaped;
                }
            } else {
                ++m_at;
                state = doubled ? State::DoubleEscaped : State::Escaped;
            }
        }
        // Reached only when the input ends inside the script: what is left goes out as text.
        EmitReplacingNul(from, m_end);
    }

    // At letters after '<' or "</" inside an escaped script: reads them,
    // and answers whether they are "script" followed by a space, '/' or '>'.
    bool ReadsScriptName()
    {
        const char* from = m_at;
        while (m_at < m_end && IsAlpha(*m_at))
            ++m_at;
        // The letters stay consumed even when the answer is false. That changes nothing, as
        // letters would leave the escaped states where they are; the byte after them is left
        // unread for the same reason.
        if (m_at == m_end || (!IsSpace(*m_at) && *m_at != '/' && *m_at != '>'))
            return false;
        if (m_at - from != 6)
            return false;
        for (int i = 0; i < 6; ++i)
            if (Lower(from[i]) != "script"[i])
                return false;
        return true;
    }

    void MarkupDeclaration()
    {
        // Tried in turn on the text past "<!". The CDATA form counts only while the sink reports
        // foreign content; elsewhere "<![CDATA[x]]>" becomes a comment with the text "[CDATA[x]]".
        if (StartsWith("--", false)) {
            m_at += 2;
            CommentText();
        } else if (StartsWith("doctype", true)) {
            m_at += 7;
            DoctypeText();
        } else if (StartsWith("[CDATA[", false) && m_sink.InForeignContent()) {
            m_at += 7;
            CdataSection();
        } else {
            BogusComment();
        }
    }

    void BogusComment()
    {
        // The first '>' ends it, whatever dashes or quotes surround it; without one it takes the
        // rest of the input.
        const char* gt = static_cast<const char*>(std::memchr(m_at, '>', Left()));
        const char* stop = gt ? gt : m_end;
        m_comment.clear();
        AppendReplacingNul(m_comment, m_at, stop);
        m_at = gt ? gt + 1 : m_end;
        m_sink.Comment(m_comment);
    }

    // After "<!--": the comment states, to the end of the comment.
    void CommentText()
    {
        enum class State {
            Start,
            StartDash,
            Inside,
            Less,
            LessBang,
            LessBangDash,
            LessBangDashDash,
            EndDash,
            End,
            EndBang
        };
        State state = State::Start;
        m_comment.clear();
        while (m_at < m_end) {
            // Each byte is consumed up front, so a state that wants it read again by the next
            // state steps m_at back.
            const char c = *m_at++;
            switch (state) {
            case State::Start:
            case State::StartDash:
                // "<!-->" and "<!--->" are complete, empty comments.
                if (c == '>') {
                    m_sink.Comment(m_comment);
                    return;
                }
                if (c == '-') {
                    state = state == State::Start ? State::StartDash : State::End;
                    break;
                }
                // Dashes are held back while they may belong to the closing mark and are added
                // once another byte shows they are text.
                if (state == State::StartDash)
                    m_comment += '-';
                --m_at;
                state = State::Inside;
                break;
            case State::Inside:
            case State::Less:
                if (c == '<') {
                    m_comment += '<';
                    state = State::Less;
                } else if (c == '!' && state == State::Less) {
                    m_comment += '!';
                    state = State::LessBang;
                } else if (c == '-') {
                    // Applies in both states: a '-' right after '<' may already begin the closing
                    // mark.
                    state = State::EndDash;
                } else {
                    if (c == 0)
                        m_comment += ReplacementCharacter;
                    else
                        m_comment += c;
                    state = State::Inside;
                }
                break;
            case State::LessBang:
                --m_at;
                // The step back is undone for '-', so a dash is consumed here and any other byte
                // is read again as comment text.
                state = c == '-' ? (++m_at, State::LessBangDash) : State::Inside;
                break;
            case State::LessBangDash:
                --m_at;
                state = c == '-' ? (++m_at, State::LessBangDashDash) : State::EndDash;
                break;
            case State::LessBangDashDash:
                --m_at;
                state = State::End;
                break;
            case State::EndDash:
                if (c == '-') {
                    state = State::End;
                } else {
                    m_comment += '-';
                    --m_at;
                    state = State::Inside;
                }
                break;
            case State::End:
                if (c == '>') {
                    m_sink.Comment(m_comment);
                    return;
                }
                if (c == '!') {
                    state = State::EndBang;
                } else if (c == '-') {
                    // One more dash means the earliest held one was text: "a--->" gives the
                    // comment "a-".
                    m_comment += '-';
                } else {
                    m_comment += "--";
                    --m_at;
                    state = State::Inside;
                }
                break;
            case State::EndBang:
                if (c == '>') {
                    m_sink.Comment(m_comment);
                    return;
                }
                m_comment += "--!";
                // The new dash may start another closing mark, so it is held back while the "--!"
                // before it has become text.
                if (c == '-') {
                    state = State::EndDash;
                } else {
                    --m_at;
                    state = State::Inside;
                }
                break;
            }
        }
        // The input ended inside the comment: it is handed on as collected, without any dashes
        // still held back.
        m_sink.Comment(m_comment);
    }

    void CdataSection()
    {
        // Set before either return, so a run that began in CdataSection mode goes on as Data.
        m_mode = TextMode::Data;
        for (const char* at = m_at;;) {
            const char* bracket = static_cast<const char*>(std::memchr(at, ']', size_t(m_end - at)));
            if (!bracket) {
                Emit(m_at, m_end);
                m_at = m_end;
                return;
            }
            if (m_end - bracket >= 3 && bracket[1] == ']' && bracket[2] == '>') {
                Emit(m_at, bracket);
                m_at = bracket + 3;
                return;
            }
            // Advances by a single byte, so "]]]>" is handled: the first bracket fails the test,
            // the second starts the end mark, and one "]" is left as text.
            at = bracket + 1;
        }
    }

    void DoctypeText();
    bool DoctypeEnds(bool quirksAtEnd);
    // A doctype identifier after its opening quote, to the closing one;
    // false when the doctype ended first (at '>' or the end).
    bool DoctypeIdentifier(std::string& out);
    void SkipSpaces()
    {
        while (m_at < m_end && IsSpace(*m_at))
            ++m_at;
    }
    void EmitDoctype(bool forceQuirks)
    {
        // The views are set just before the token goes out, after the strings have stopped
        // growing.
        m_doctype.ForceQuirks = forceQuirks;
        m_doctype.Name = m_doctypeName;
        m_doctype.PublicId = m_doctypePublic;
        m_doctype.SystemId = m_doctypeSystem;
        m_sink.DoctypeToken(m_doctype);
    }
    // The bogus doctype state: to the next '>'.
    void SkipBogusDoctype(bool forceQuirks)
    {
        const char* gt = static_cast<const char*>(std::memchr(m_at, '>', Left()));
        m_at = gt ? gt + 1 : m_end;
        EmitDoctype(forceQuirks);
    }

    const char* m_begin;
    // The cursor shared by all state functions, between m_begin and m_end. Token offsets are
    // measured from m_begin.
    const char* m_at;
    const char* m_end;
    TokenSink& m_sink;
    TextMode m_mode = TextMode::Data;
    // Lower case; a view of the caller's string until the first start tag, then of
    // m_lastStartTagCopy.
    std::string_view m_lastStartTag;
    std::string m_lastStartTagCopy;
    Tag m_tag;
    std::string m_tagName;
    std::vector<Attribute> m_attributes;
    // Copies the attributes' views may point into: a deque, so that adding
    // one never moves the others (a short string lives inside its object).
    std::deque<std::string> m_attributeNames, m_attributeValues;
    size_t m_attributeCount = 0;
    std::string m_reference, m_comment;
    Doctype m_doctype;
    std::string m_doctypeName, m_doctypePublic, m_doctypeSystem;
};

bool Tokenizer::DoctypeIdentifier(std::string& out)
{
    // The caller has checked that m_at is at a quote; the same character must close the
    // identifier.
    const char quote = *m_at++;
    out.clear();
    const char* from = m_at;
    while (m_at < m_end && *m_at != quote && *m_at != '>')
        ++m_at;
    AppendReplacingNul(out, from, m_at);
    if (m_at == m_end)
        return false;
    // The '>' is consumed along with the doctype's end, so the caller only has to emit. The part
    // read so far stays in `out`.
    if (*m_at++ == '>')
        return false;
    return true;
}

// Past white space: the doctype's end, with its '>' (force-quirks as
// `quirksAtEnd` says) or at the end of the input (force-quirks); false when
// it goes on.
bool Tokenizer::DoctypeEnds(bool quirksAtEnd)
{
    SkipSpaces();
    if (m_at == m_end) {
        EmitDoctype(true);
        return true;
    }
    if (*m_at != '>')
        return false;
    ++m_at;
    EmitDoctype(quirksAtEnd);
    return true;
}

void Tokenizer::DoctypeText()
{
    // The token and its strings are reused, so traces of an earlier doctype are cleared first.
    m_doctype = Doctype{};
    m_doctypeName.clear();
    m_doctypePublic.clear();
    m_doctypeSystem.clear();
    // A doctype without a name, such as "<!DOCTYPE>", forces quirks.
    if (DoctypeEnds(true))
        return;
    m_doctype.HasName = true;
    const char* from = m_at;
    while (m_at < m_end && !IsSpace(*m_at) && *m_at != '>')
        ++m_at;
    for (const char* c = from; c < m_at; ++c) {
        if (*c == 0)
            m_doctypeName += ReplacementCharacter;
        else
            m_doctypeName += Lower(*c);
    }
    if (DoctypeEnds(false))
        return;
    const bool isPublic = StartsWith("public", true);
    if (!isPublic && !StartsWith("system", true)) {
        SkipBogusDoctype(true);
        return;
    }
    // "public" and "system" both have six letters.
    m_at += 6;
    // Pass 0 reads the public identifier and pass 1 the system one; after "system" the loop starts
    // at 1. For PUBLIC "a" followed by '>', pass 1 finds the end and emits without forcing quirks.
    for (int identifier = isPublic ? 0 : 1; identifier < 2; ++identifier) {
        // Only the system identifier after a public one may be missing.
        if (DoctypeEnds(identifier == 0 || !isPublic))
            return;
        if (*m_at != '"' && *m_at != '\'') {
            SkipBogusDoctype(true);
            return;
        }
        std::string& out = identifier == 0 ? m_doctypePublic : m_doctypeSystem;
        (identifier == 0 ? m_doctype.HasPublicId : m_doctype.HasSystemId) = true;
        if (!DoctypeIdentifier(out)) {
            EmitDoctype(true);
            return;
        }
    }
    if (!DoctypeEnds(false))
        SkipBogusDoctype(false);
}

}  // namespace

void Tokenize(std::string_view input, TokenSink& sink, TextMode firstMode, std::string_view lastStartTag)
{
    // The tokenizer and its buffers are gone on return, so views given to the sink hold no longer
    // than this call. `lastStartTag` must be lower case to match an end tag.
    Tokenizer(input, sink).Run(firstMode, lastStartTag);
}

NamedReference LongestNamedReference(std::string_view name)
{
    const NamedReference* table = NamedReferenceTable;
    const NamedReference* tableEnd = table + NamedReferenceCount;
    // Tries the longest prefix first, so a name with ';' wins over the same name without it. The
    // table must be sorted by Name in byte order for the binary search.
    for (size_t length = std::min<size_t>(name.size(), NamedReferenceLongest); length > 0; --length) {
        const std::string_view key = name.substr(0, length);
        const NamedReference* found = std::lower_bound(
            table, tableEnd, key, [](const NamedReference& entry, std::string_view k) { return entry.Name < k; });
        if (found != tableEnd && found->Name == key)
            return *found;
    }
    // The empty Name tells ReadReference that nothing matched.
    return {};
}

}  // namespace pw::html
