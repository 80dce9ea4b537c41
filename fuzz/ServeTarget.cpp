// Fuzz target for the browser reader's server: any bytes a client sends,
// read as request heads one after another and answered over a small book.
#include "TargetBodies.h"
#include "Targets.h"

#include "starter/serve/BookServer.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace pw::fuzz {

namespace {

// The book behind the fuzzed server: two files, a contents tree and no
// search index.
class SmallBook : public BookArchive {
public:
    SmallBook()
    {
        settings_.startFile = "index.html";
        settings_.switches["Copy"] = false;
        // The picture sits below the home page, so the contents tree has two levels to write out.
        toc_ = {{"Home", "index.html", {{"Picture", "pics\\a.png", {}}}}};
    }
    const std::vector<std::string>& FileNames() const override { return names_; }
    bool ReadFile(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        // Names are matched with backslashes and in lower case: "PICS/a.png" finds "pics\a.png".
        // The keys of files_ must be written in that form or they can never be found.
        std::string key(name);
        std::replace(key.begin(), key.end(), '/', '\\');
        // The unsigned char parameter matters, since tolower is undefined for the negative values
        // that bytes from 0x80 up may have as char.
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const auto found = files_.find(key);
        if (found == files_.end()) {
            error = "missing";
            return false;
        }
        out.assign(found->second.begin(), found->second.end());
        return true;
    }
    bool ReadRecord(std::string_view, std::vector<std::uint8_t>&, std::string& error) const override
    {
        error = "no records";
        return false;
    }
    const BookSettings& Settings() const override { return settings_; }
    const std::vector<BookTocNode>& Toc() const override { return toc_; }

private:
    // Holds the contents that ReadFile serves, while FileNames serves names_. A file added to one
    // must be added to the other.
    std::map<std::string, std::string> files_ = {{"index.html", "<html><head><title>t</title></head></html>"},
                                                 {"pics\\a.png", "0123456789"}};
    std::vector<std::string> names_ = {"index.html", "pics\\a.png"};
    BookSettings settings_;
    std::vector<BookTocNode> toc_;
};

// A published book's server on ports 80 (the shell) and 81 (the pages).
serve::ServeSettings PublishedSettings()
{
    serve::ServeSettings settings;
    settings.hosts = {"127.0.0.1:80", "127.0.0.1:81"};
    settings.shellPort = 80;
    settings.pagePort = 81;
    return settings;
}

}  // namespace

void RunServe(QByteArrayView input)
{
    // Both are built once and serve every later input, which saves the set-up on each run; state
    // the server keeps would carry over too. The book is declared first, so it is destroyed after
    // the server made from it.
    static const SmallBook book;
    static serve::BookServer server(book, nullptr, PublishedSettings());
    std::string_view rest(input.data(), static_cast<std::size_t>(input.size()));
    for (;;) {
        serve::HttpRequest request;
        std::size_t consumed = 0;
        // An unfinished or refused head ends the run, as no further request can be found behind
        // it.
        if (serve::ParseRequestHead(rest, request, consumed) != serve::HeadStatus::Complete)
            return;
        // A head of zero bytes would leave rest unchanged and the loop would never end; one longer
        // than rest would break remove_prefix.
        Require(consumed > 0 && consumed <= rest.size(), "a head lies within the bytes read");
        // A head of 53 bytes goes to listener 1 and one of 54 to listener 0, so a mutation that
        // adds a byte also switches the listener.
        request.listener = consumed % 2;  // the shell's routes and the pages' alike
        const serve::HttpResponse response = server.Respond(request);
        Require(response.status >= 200 && response.status < 600, "every answer has a status");
        // An answer may have no body. With one, offset 2 and length 4 in the ten-byte picture end
        // at 6 and pass.
        Require(!response.body || response.offset + response.length <= response.body->size(),
                "an answer's range lies within its body");
        rest.remove_prefix(consumed);
    }
}

QList<QByteArray> ServeSeeds()
{
    // The second seed holds two requests back to back, which takes the loop round twice, and asks
    // for a byte range under a name in another case. The last one has an escaped parent folder in
    // its path and no Host line.
    return {
        "GET /book/index.html HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n",
        "GET /book/PICS/a.png HTTP/1.1\r\nHost: 127.0.0.1:80\r\nRange: bytes=2-5\r\n\r\n"
        "GET /toc HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n",
        "GET /search?q=%E5%8C%97 HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n",
        "GET /book/%2e%2e/x HTTP/1.0\r\n\r\n",
    };
}

}  // namespace pw::fuzz
