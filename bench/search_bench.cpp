// The browser reader's search, as its server answers it, over a book that
// `pwbook build` made: the first search after start (the index opened, the
// query's entries read) and its growth of the process, what each query reads
// of the book, later searches and suggestions as the reader types. Quality
// and the peers are measured by bench/search/run, which calls this.
//
// Usage: search_bench BOOK QUERIES.tsv
//   QUERIES.tsv  lines "query<TAB>wanted|pages" ('#' lines are comments)
#include "InstallValues.h"
#include "container/BookReader.h"
#include "format/BookArchive.h"
#include "format/BookSearch.h"
#include "format/SearchPartSources.h"
#include "starter/serve/BookServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace pw;

namespace {

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

std::vector<std::string> Queries(const char* path)
{
    std::ifstream file(path);
    std::vector<std::string> queries;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line[0] != '#')
            queries.push_back(line.substr(0, line.find('\t')));
    }
    return queries;
}

// Counts the stored bytes of the entries the engine reads (the plain bytes
// of text files, which it reads for snippets).
class CountingParts final : public SearchPartSource {
public:
    explicit CountingParts(const BookArchive& book) : m_book(book), m_parts(SearchPartsOf(book)) {}

    bool ReadPart(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        std::vector<std::uint8_t> stored;
        std::string ignored;
        if (m_book.ReadRecord(name, stored, ignored))
            read += stored.size();
        return m_parts->ReadPart(name, out, error);
    }
    bool ReadFile(std::string_view path, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        const bool done = m_parts->ReadFile(path, out, error);
        read += out.size();
        return done;
    }
    mutable std::size_t read = 0;

private:
    const BookArchive& m_book;
    std::shared_ptr<const SearchPartSource> m_parts;
};

std::string Encoded(const std::string& text)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-')
            out += char(c);
        else
            out += {'%', Hex[c >> 4], Hex[c & 15]};
    }
    return out;
}

serve::HttpResponse Get(serve::BookServer& server, const std::string& target)
{
    serve::HttpRequest request;
    request.method = "GET";
    request.target = target;
    request.version = "HTTP/1.1";
    return server.Respond(request);
}

// The index's stored entries against the book's payloads (the starter and
// the viewer program left out, as they are the same for every book).
void PrintIndexShare(const char* path)
{
    BookReader reader(QString::fromLocal8Bit(path), install::BookKey);
    qint64 index = 0, payloads = 0;
    std::map<QString, qint64> byKind;  // "SearchPostings" for "SearchPostings.3"
    for (const TResEntry& entry : reader.Entries()) {
        if (entry.Name == u"Viewer")
            continue;
        payloads += entry.Size;
        if (entry.Name.startsWith(u"Search") && !BookReader::IsPackedFile(entry)) {
            index += entry.Size;
            byKind[entry.Name.section(u'.', 0, 0)] += entry.Size;
        }
    }
    std::printf("index %.2f MB of %.2f MB of payloads (%.1f%%):", double(index) / 1e6, double(payloads) / 1e6,
                100.0 * double(index) / double(payloads));
    for (const auto& [kind, bytes] : byKind)
        std::printf(" %s %.2f MB", qPrintable(kind), double(bytes) / 1e6);
    std::printf("\n");
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: search_bench BOOK QUERIES.tsv\n");
        return 2;
    }
    std::string error;
    const std::unique_ptr<BookArchive> book = BookArchive::Open(argv[1], error);
    if (!book) {
        std::fprintf(stderr, "search_bench: %s\n", error.c_str());
        return 1;
    }
    const std::vector<std::string> queries = Queries(argv[2]);
    if (queries.empty()) {
        std::fprintf(stderr, "search_bench: %s holds no queries\n", argv[2]);
        return 1;
    }
    PrintIndexShare(argv[1]);
    std::shared_ptr<CountingParts> counting;
    const auto newServer = [&] {
        return std::make_unique<serve::BookServer>(
            *book,
            [&](const BookArchive& archive, std::string& failure) {
                counting = std::make_shared<CountingParts>(archive);
                return BookSearch::Open(counting, failure);
            },
            serve::ServeSettings{});
    };

    // Each query as the first search of a server just started.
    std::vector<double> times;
    std::size_t mostRead = 0, totalRead = 0;
    long mostGrown = 0;
    for (const std::string& query : queries) {
        const std::unique_ptr<serve::BookServer> server = newServer();
        const long before = ResidentKb();
        const auto start = std::chrono::steady_clock::now();
        const serve::HttpResponse answer = Get(*server, "/search?q=" + Encoded(query));
        times.push_back(Milliseconds(start));
        mostGrown = std::max(mostGrown, ResidentKb() - before);
        if (answer.status != 200 || !counting) {
            std::fprintf(stderr, "search_bench: the search for \"%s\" failed (%d)\n", query.c_str(), answer.status);
            return 1;
        }
        mostRead = std::max(mostRead, counting->read);
        totalRead += counting->read;
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "first search after start, %zu queries: median %.1f ms, slowest %.1f ms; server grew at most "
        "%.1f MB\n",
        times.size(), times[times.size() / 2], times.back(), double(mostGrown) / 1024);
    std::printf("read of the book by one query: mean %.0f KB, most %.0f KB\n",
                double(totalRead) / double(queries.size()) / 1024, double(mostRead) / 1024);

    // Suggestions as each query is typed, its first six characters.
    const std::unique_ptr<serve::BookServer> server = newServer();
    Get(*server, "/suggest?q=a");
    std::vector<double> suggestTimes;
    for (const std::string& query : queries) {
        for (std::size_t typed = 1; typed <= std::min<std::size_t>(query.size(), 6); ++typed) {
            const auto start = std::chrono::steady_clock::now();
            Get(*server, "/suggest?q=" + Encoded(query.substr(0, typed)));
            suggestTimes.push_back(Milliseconds(start));
        }
    }
    std::sort(suggestTimes.begin(), suggestTimes.end());
    std::printf("suggestions, %zu prefixes: median %.3f ms, slowest %.3f ms\n", suggestTimes.size(),
                suggestTimes[suggestTimes.size() / 2], suggestTimes.back());
    return 0;
}
