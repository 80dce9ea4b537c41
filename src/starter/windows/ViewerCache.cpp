// The rich viewer is a Linux program: on Windows it is never cached.
#include "starter/ViewerCache.h"

namespace pw {

std::string ViewerCacheFolder()
{
    return {};
}

std::optional<std::string> CacheViewer(ByteSpan, const std::string&, std::string& error)
{
    error = "The book viewer runs on Linux only; the book opens in the web browser";
    return std::nullopt;
}

}  // namespace pw
