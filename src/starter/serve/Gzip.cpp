// gzip through zlib, once per file: the cache keeps the result.
#include "starter/serve/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace pw::serve {

// Compresses in one pass into a buffer sized for the worst case. An empty result covers zlib
// failure as well as output no smaller than the input, so empty input also gives empty.
Bytes Gzipped(const Bytes& bytes)
{
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The bound depends on the stream's settings, so it is asked for after deflateInit2; with this
    // much room a single Z_FINISH call can end the stream.
    Bytes packed(deflateBound(&stream, uLong(bytes.size())));
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = packed.data();
    stream.avail_out = uInt(packed.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (!done || packed.size() >= bytes.size())
        return {};
    return packed;
}

bool IsCompressibleType(std::string_view contentType)
{
    // Parameters are cut off first: "text/html; charset=utf-8" is judged as "text/html". Without a
    // ';', npos keeps the whole value.
    const std::string_view type = contentType.substr(0, contentType.find(';'));
    return type.starts_with("text/") || type == "application/json" || type == "application/javascript"
           || type == "image/svg+xml" || type == "application/xml" || type == "application/xhtml+xml";
}

bool AcceptsGzip(std::string_view accepted)
{
    std::string lower(accepted);
    // Lower case lets "GZIP" and "Q=0" match the literals below.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string_view rest = lower;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        // npos is the largest value, so min picks whichever delimiter is present: "gzip;q=0.5"
        // gives "gzip".
        const std::string_view coding = item.substr(0, std::min(item.find(';'), item.find(' ')));
        if (coding != "gzip" && coding != "x-gzip" && coding != "*")
            continue;
        // A weight of only zeros and dots refuses: "0.000" does, "0.5" does not.
        const std::size_t q = item.find("q=");
        return q == std::string_view::npos
               || std::string(item.substr(q + 2)).find_first_not_of("0.") != std::string::npos;
    }
    return false;
}

}  // namespace pw::serve
