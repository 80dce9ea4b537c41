// JSON answers of the server, written by hand: the shapes are few and flat.
#include "starter/serve/BookJson.h"

#include "format/BookSignature.h"
#include "starter/serve/TextEscape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pw::serve {

namespace {

// Deeper contents than any book needs are cut here, so a hostile tree
// cannot exhaust the stack.
constexpr int MaxTocDepth = 64;

// Writes no comma, so callers place the separators. Name and value both go through
// AppendJsonString.
void Field(std::string& out, std::string_view name, std::string_view value)
{
    AppendJsonString(out, name);
    out += ':';
    AppendJsonString(out, value);
}

// A bare character pointer passed as a value would pick this overload, because pointer to bool is
// a built-in conversion and string_view is not. Wrap such values in std::string_view first, as
// AppendSignature does.
void Field(std::string& out, std::string_view name, bool value)
{
    AppendJsonString(out, name);
    out += value ? ":true" : ":false";
}

// Works on its own copy, so the book's stored names keep their backslashes. EntryOfPath in the
// server turns the slashes back when the page is requested.
std::string SlashPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void AppendToc(std::string& out, const std::vector<BookTocNode>& nodes, int depth)
{
    out += '[';
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i)
            out += ',';
        out += '{';
        Field(out, "title", nodes[i].title);
        out += ',';
        Field(out, "path", SlashPath(nodes[i].path));
        out += ",\"children\":";
        // From depth 0, nodes down to depth 64 are written. Those at 64 hand on an empty list, so
        // their "children" is still a valid [] and the recursion ends one call later.
        AppendToc(out, depth < MaxTocDepth ? nodes[i].children : std::vector<BookTocNode>{}, depth + 1);
        out += '}';
    }
    out += ']';
}

// The members of one JSON object, written in turn with commas between
// them; the object closes when this goes.
class JsonObject {
public:
    explicit JsonObject(std::string& out) : m_out(out) { m_out += '{'; }
    // Scope decides where the brace lands: a nested object must be gone before its parent starts
    // another member, hence the inner blocks in InfoJson.
    ~JsonObject() { m_out += '}'; }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    // Starts the member `name`; its value is written to the answer.
    std::string& Member(std::string_view name)
    {
        if (!m_empty)
            m_out += ',';
        m_empty = false;
        AppendJsonString(m_out, name);
        m_out += ':';
        // The caller must append exactly one value here before the next Member call, or the JSON
        // breaks.
        return m_out;
    }
    void Text(std::string_view name, std::string_view value) { AppendJsonString(Member(name), value); }
    void Flag(std::string_view name, bool value) { Member(name) += value ? "true" : "false"; }

private:
    std::string& m_out;
    bool m_empty = true;
};

// The snippet cut at its marks; marks outside it or overlapping are dropped.
void AppendSnippet(std::string& out, const SearchHit& hit)
{
    // Sorted as a copy, since the hit is const and the single pass below needs the marks in
    // ascending order.
    std::vector<SnippetMark> marks = hit.marks;
    std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    out += '[';
    std::size_t at = 0;
    bool first = true;
    // Empty stretches write nothing, so touching marks or a mark at the very start leave no blank
    // parts.
    auto part = [&](std::size_t from, std::size_t to, bool marked) {
        if (from >= to)
            return;
        out += first ? "{" : ",{";
        first = false;
        Field(out, "text", std::string_view(hit.snippet).substr(from, to - from));
        out += ',';
        Field(out, "mark", marked);
        out += '}';
    };
    for (const SnippetMark& mark : marks) {
        // The offset is checked before it is subtracted, so the unsigned difference cannot wrap.
        // With a 10-byte snippet and marks (offset, length) 2,3 then 4,2 then 8,2, the parts are
        // 0-2 plain, 2-5 marked, 5-8 plain and 8-10 marked; 4,2 is dropped because it starts
        // before 5.
        if (mark.offset < at || mark.offset > hit.snippet.size() || mark.length > hit.snippet.size() - mark.offset)
            continue;
        part(at, mark.offset, false);
        part(mark.offset, mark.offset + mark.length, true);
        at = mark.offset + mark.length;
    }
    // The rest after the last mark, or the whole snippet when no mark was usable.
    part(at, hit.snippet.size(), false);
    out += ']';
}

void AppendSignature(std::string& out, const signature::SignatureState& state)
{
    // Indexed by the verdict's number, so the order here must follow that of the enumeration.
    static constexpr const char* States[] = {"unsigned", "signed", "failed"};
    out += "{";
    Field(out, "State", std::string_view(States[int(state.verdict)]));
    out += ',';
    Field(out, "Signer", state.keyName);
    out += ',';
    Field(out, "Fingerprint", state.fingerprint);
    out += ',';
    Field(out, "Line", state.Line());
    out += '}';
}

}  // namespace

std::string InfoJson(const BookArchive& book)
{
    const BookSettings& s = book.Settings();
    std::string out;
    {
        // This block ends before the return so that the closing brace is already in the string
        // when it is handed back.
        JsonObject info(out);
        {
            JsonObject source(info.Member(settings::SourceInfo::Name));
            source.Text(settings::SourceInfo::StartFile.name, s.startFile);
            source.Flag(settings::SourceInfo::ShowToc.name, s.showToc);
            source.Flag(settings::SourceInfo::EnableToc.name, s.enableToc);
        }
        {
            JsonObject about(info.Member(settings::AboutInfo::Name));
            about.Text(settings::AboutInfo::Author.name, s.author);
            about.Text(settings::AboutInfo::BookId.name, s.bookId);
            about.Text(settings::AboutInfo::HomePage.name, s.homePage);
            about.Text(settings::AboutInfo::EMail.name, s.email);
            about.Text(settings::AboutInfo::Copyright.name, s.copyright);
            about.Text(settings::AboutInfo::Misc.name, s.misc);
            about.Text(settings::AboutInfo::BuildTime.name, IsoDateTimeOfDays(s.buildTime));
        }
        // The temporary dies at the end of the statement, which closes this one-member object at
        // once.
        JsonObject(info.Member(settings::ViewerOption::Name)).Text(settings::ViewerOption::Title.name, s.title);
        {
            JsonObject menu(info.Member(settings::MenuOption::Name));
            for (const settings::Field& readerSwitch : settings::MenuOption::Fields)
                menu.Flag(readerSwitch.name, s.Allows(readerSwitch));
        }
        info.Member("EntryCount") += std::to_string(book.EntryCount());
        AppendSignature(info.Member("Signature"), signature::CheckBookSignature(book));
    }
    return out;
}

std::string TocJson(const std::vector<BookTocNode>& toc)
{
    std::string out;
    AppendToc(out, toc, 0);
    return out;
}

std::string SearchJson(const SearchResults& results, const std::vector<HitBook>& books)
{
    const std::vector<SearchHit>& hits = results.hits;
    std::string out = "{\"total\":" + std::to_string(results.total) + ",";
    Field(out, "capped", results.totalCapped);
    out += ",\"hits\":[";
    for (std::size_t i = 0; i < hits.size(); ++i) {
        out += i ? ",{" : "{";
        // Hits beyond the end of `books` simply go without the two book members; with the default
        // empty list, that is every hit.
        if (i < books.size()) {
            Field(out, "bookId", books[i].bookId);
            out += ',';
            Field(out, "bookTitle", books[i].bookTitle);
            out += ',';
        }
        Field(out, "path", SlashPath(hits[i].path));
        out += ',';
        Field(out, "title", hits[i].title);
        out += ',';
        Field(out, "titleMatch", hits[i].titleMatch);
        out += ",\"snippet\":";
        AppendSnippet(out, hits[i]);
        out += '}';
    }
    out += "]}";
    return out;
}

std::string PagesJson(std::uint16_t port, std::string_view base, bool closable)
{
    std::string out = "{\"port\":" + std::to_string(port) + ",";
    // Left out altogether when empty, rather than sent as an empty string.
    if (!base.empty()) {
        Field(out, "base", base);
        out += ',';
    }
    Field(out, "closable", closable);
    return out + "}";
}

std::string SuggestJson(const std::vector<SearchSuggestion>& suggestions)
{
    std::string out = "{\"suggestions\":[";
    for (std::size_t i = 0; i < suggestions.size(); ++i) {
        out += i ? ",{" : "{";
        Field(out, "title", suggestions[i].title);
        out += ',';
        Field(out, "path", SlashPath(suggestions[i].path));
        out += '}';
    }
    out += "]}";
    return out;
}

// Carries an empty result beside the message, so a reader of search answers finds "total" and
// "hits" here too.
std::string ErrorJson(std::string_view message)
{
    std::string out = "{";
    Field(out, "error", message);
    out += ",\"total\":0,\"hits\":[]}";
    return out;
}

std::string IsoDateTimeOfDays(double days)
{
    constexpr double FirstDay = -657434;  // 0100-01-01
    constexpr double LastDay = 2958466;  // 10000-01-01
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    if (!(days >= FirstDay && days < LastDay))
        return {};
    // Floor keeps the time of day positive before 1899-12-30 too: -1.25 becomes day -2 and 0.75,
    // which is 18:00 on 1899-12-28.
    const double whole = std::floor(days);
    long long msecs = std::llround((days - whole) * 86'400'000.0);
    // The lowest accepted day still gives 36465 here, so the plain divisions below never meet a
    // negative number.
    long long day = static_cast<long long>(whole) + 693'899;  // days since 0000-03-01
    // Rounding can fill up the day: a fraction of 0.9999999999 gives 86400000 ms, which must
    // become 00:00 of the next day and not 24:00.
    if (msecs == 86'400'000) {
        ++day;
        msecs = 0;
    }
    // Civil date from a day count (proleptic Gregorian, years from March).
    const long long era = day / 146'097;
    const long long dayOfEra = day - era * 146'097;
    // Takes out the leap days so that dividing by 365 gives the year. For 45000.5, day is 738899,
    // era 5, dayOfEra 8414, yearOfEra 23 and dayOfYear 14, which ends as 2023-03-15T12:00:00.000.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long dayOfMonth = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February close a year that began in March, so they belong to the next civil
    // year: day count 2 gives yearOfEra 299 in era 4 and month 1, hence 1900-01-01.
    const long long year = yearOfEra + era * 400 + (month <= 2);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", int(year), int(month), int(dayOfMonth),
                  int(msecs / 3'600'000), int(msecs / 60'000 % 60), int(msecs / 1000 % 60), int(msecs % 1000));
    return text;
}

}  // namespace pw::serve
