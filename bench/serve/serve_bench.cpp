// Concurrent readers against a served book: each client keeps one
// connection and fetches the book's pages in turn; requests per second and
// latency percentiles are reported, with the heartbeat route (no book work)
// as the baseline of the same run. Every page must come back byte for byte
// as first fetched.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The pieces of the base address that every request is built from. Clients hold a reference to it,
// so it has to outlive them.
struct Target {
    std::string host;  // as sent in the Host header
    std::string address;
    int port = 80;
    std::string base;  // path prefix ending in "/"
};

bool ParseUrl(const std::string& url, Target& target)
{
    const std::regex form(R"(http://([0-9.]+):([0-9]+)(/.*)?)");
    std::smatch match;
    if (!std::regex_match(url, match, form))
        return false;
    target.address = match[1];
    target.port = std::stoi(match[2]);
    target.host = target.address + ":" + std::string(match[2]);
    target.base = match[3].matched ? std::string(match[3]) : "/";
    if (target.base.back() != '/')
        target.base += '/';
    return true;
}

// One connection for the life of the object, used by one thread at a time. buffer_ carries
// received bytes from one Get to the next, so answers have to be read in the order of their
// requests.
class Client {
public:
    explicit Client(const Target& target) : target_(target) { Open(); }
    ~Client() { close(fd_); }

    // Fetches `path` below the base; false on a network error.
    bool Get(const std::string& path, int& status, std::string& body)
    {
        const std::string request = "GET " + target_.base + path + " HTTP/1.1\r\nHost: " + target_.host + "\r\n\r\n";
        // Without MSG_NOSIGNAL a connection closed by the server would end the whole process with
        // SIGPIPE. A partial send counts as a network error.
        if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return false;
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!Fill())
                return false;
        // The status code starts after "HTTP/1.1 ", which is 9 characters.
        status = std::atoi(buffer_.c_str() + 9);
        // The name is matched in this exact spelling. The test against `end` ignores a match
        // inside the body, and a failed search gives npos, which is larger than `end`; both leave
        // the length at 0.
        const std::size_t at = buffer_.find("Content-Length: ");
        const std::size_t length = at < end ? std::strtoul(buffer_.c_str() + at + 16, nullptr, 10) : 0;
        // The 4 is the blank line after the headers: with `end` at 100 and a length of 50, the
        // answer is complete at 154 bytes.
        while (buffer_.size() < end + 4 + length)
            if (!Fill())
                return false;
        body.assign(buffer_, end + 4, length);
        // Removes just this answer, so the next Get starts at a status line.
        buffer_.erase(0, end + 4 + length);
        return true;
    }

private:
    void Open()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(target_.port));
        inet_pton(AF_INET, target_.address.c_str(), &address.sin_addr);
        const int one = 1;
        // Sends each small request at once instead of letting Nagle's algorithm hold it back,
        // which would show up in the latencies.
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::perror("connect");
            std::exit(1);
        }
    }
    // Blocks until some bytes arrive. A result of 0 means the server closed the connection, which
    // callers treat like an error.
    bool Fill()
    {
        char chunk[65536];
        const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        buffer_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    const Target& target_;
    int fd_ = -1;
    std::string buffer_;
};

struct Figures {
    double requestsPerSecond = 0, p50 = 0, p99 = 0, megabytesPerSecond = 0;
    long errors = 0;
};

// `clients` connections fetch `paths` round-robin for `seconds`; each answer
// must equal `expected` of its path.
Figures Run(const Target& target, const std::vector<std::string>& paths, const std::vector<std::string>& expected,
            int clients, double seconds)
{
    // Each thread appends to its own list, so no lock is needed; the outer vector keeps its size
    // while the threads run.
    std::vector<std::vector<double>> latencies(clients);
    std::atomic<long> errors{0}, bytes{0};
    // One deadline for all clients, set before any thread starts, so connecting uses up part of
    // the run.
    const Clock::time_point stop = Clock::now()
                                   + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            Client client(target);
            std::string body;
            // Clients start on different pages: with 3 pages, client 4 begins at page 1, then
            // takes 2 and 0. The clock is checked only before a request, so one already under way
            // is finished and counted.
            for (std::size_t i = c; Clock::now() < stop; ++i) {
                const std::size_t which = i % paths.size();
                int status = 0;
                const Clock::time_point start = Clock::now();
                if (!client.Get(paths[which], status, body)) {
                    ++errors;
                    return;
                }
                // Taken before the body is compared, so the check does not add to the latency.
                latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                bytes += static_cast<long>(body.size());
                // A wrong answer is an error, yet its time and bytes stay in the figures.
                if (status / 100 != 2 || body != expected[which])
                    ++errors;
            }
        });
    // The lists may be read only after every thread has ended.
    for (std::thread& thread : threads)
        thread.join();
    std::vector<double> all;
    for (const auto& list : latencies)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    Figures figures;
    if (all.empty())
        return figures;
    figures.requestsPerSecond = all.size() / seconds;
    // With 200 samples, p50 is the sorted value at index 100 and p99 the one at index 198.
    figures.p50 = all[all.size() / 2];
    figures.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    figures.megabytesPerSecond = bytes / seconds / 1e6;
    figures.errors = errors;
    return figures;
}

void Report(const char* name, const Figures& f)
{
    std::printf("%-10s %10.0f req/s  p50 %7.2f ms  p99 %7.2f ms  %8.1f MB/s  errors %ld\n", name, f.requestsPerSecond,
                f.p50, f.p99, f.megabytesPerSecond, f.errors);
}

}  // namespace

int main(int argc, char** argv)
{
    Target target;
    if (argc < 2 || !ParseUrl(argv[1], target)) {
        std::fprintf(stderr, "usage: serve_bench http://ADDRESS:PORT/[TOKEN/] [SECONDS] [CLIENTS]\n");
        return 1;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 30;
    const int clients = argc > 3 ? std::atoi(argv[3]) : 50;

    // The book's files, as its contents name them.
    Client probe(target);
    int status = 0;
    std::string toc;
    if (!probe.Get("toc", status, toc) || status != 200) {
        std::fprintf(stderr, "%s answers no contents\n", argv[1]);
        return 1;
    }
    std::vector<std::string> paths, expected;
    // The delimiter "re" is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string.
    const std::regex pathField(R"re("path":"([^"]+)")re");
    // The iterator points into `toc`, so the string must stay unchanged during the loop; pages are
    // fetched into `body` instead.
    for (std::sregex_iterator it(toc.begin(), toc.end(), pathField), end; it != end; ++it) {
        std::string body;
        const std::string path = "book/" + (*it)[1].str();
        // Both lists grow together, so an index means the same page in each. A file that does not
        // answer 200 is left out of the run.
        if (probe.Get(path, status, body) && status == 200) {
            paths.push_back(path);
            expected.push_back(body);
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "the contents name no file\n");
        return 1;
    }
    std::printf("%d clients, %zu pages, %.0f s each run\n", clients, paths.size(), seconds);
    // The heartbeat must answer with an empty body. Its run is capped at 10 seconds, however long
    // the page run is.
    const Figures baseline = Run(target, {"heartbeat"}, {""}, clients, std::min(seconds, 10.0));
    Report("heartbeat", baseline);
    const Figures pages = Run(target, paths, expected, clients, seconds);
    Report("pages", pages);
    std::printf("pages/heartbeat: %.2f of the requests per second\n",
                pages.requestsPerSecond / baseline.requestsPerSecond);
    // Exit code 2 tells failed requests apart from a run that could not start, which gives 1.
    return pages.errors || baseline.errors ? 2 : 0;
}
