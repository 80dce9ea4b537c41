// The extensions found in web page folders and the types browsers expect.
#include "format/ContentTypes.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace pw::contenttype {

namespace {

// Maps an entry name to a content type by its extension alone, without looking at the file's
// bytes. Known looks up the lower-cased result of Extension in this table, and Of puts a general
// type in place of an empty answer. Keys must be lower case and have no dot, or the comparison
// cannot match. The array's size is written out, so a new row needs the count raised too.
constexpr std::array<std::pair<std::string_view, std::string_view>, 47> Types{{
    {"aac", "audio/aac"},
    {"avif", "image/avif"},
    {"bmp", "image/bmp"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"flac", "audio/flac"},
    {"gif", "image/gif"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"jpe", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"m4a", "audio/mp4"},
    {"m4v", "video/mp4"},
    {"md", "text/markdown"},
    {"mid", "audio/midi"},
    {"mjs", "text/javascript"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"mpeg", "video/mpeg"},
    {"oga", "audio/ogg"},
    {"ogg", "audio/ogg"},
    {"ogv", "video/ogg"},
    {"opus", "audio/ogg"},
    {"otf", "font/otf"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"shtml", "text/html"},
    {"svg", "image/svg+xml"},
    {"swf", "application/x-shockwave-flash"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"vtt", "text/vtt"},
    {"wasm", "application/wasm"},
    {"wav", "audio/wav"},
    {"webm", "video/webm"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"xhtml", "application/xhtml+xml"},
    {"xml", "application/xml"},
    {"zip", "application/zip"},
}};

}  // namespace

std::string Extension(std::string_view entryName)
{
    const std::size_t dot = entryName.rfind('.');
    const std::size_t slash = entryName.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: in "v1.2/readme" the dot is at 2 and the
    // slash at 4, so the result is empty.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string extension(entryName.substr(dot + 1));
    // Only A to Z change, whatever the locale; the bytes of other UTF-8 letters pass through as
    // they are.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension;
}

std::string_view Known(std::string_view entryName)
{
    const std::string extension = Extension(entryName);
    if (extension.empty())
        return {};
    const auto found = std::find_if(Types.begin(), Types.end(), [&](const auto& t) { return t.first == extension; });
    // The view points at a literal in the table, so it outlives the local extension.
    return found == Types.end() ? std::string_view() : found->second;
}

std::string_view Of(std::string_view entryName)
{
    const std::string_view known = Known(entryName);
    return known.empty() ? "application/octet-stream" : known;
}

bool IsHtml(std::string_view contentType)
{
    // The whole string is compared, so a type with parameters, such as "text/html; charset=utf-8",
    // gives false.
    return contentType == "text/html" || contentType == "application/xhtml+xml";
}

}  // namespace pw::contenttype
