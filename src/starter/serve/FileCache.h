// Decoded book files kept for repeated requests, within a byte budget.
#pragma once

#include "format/Sha256.h"
#include "starter/serve/HttpResponse.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pw::serve {

// A file as served: its bytes, strong validator and content type, and for
// text its gzip form, made once.
struct ServedFile {
    std::shared_ptr<const Bytes> bytes;
    std::string etag;
    std::string contentType;
    std::shared_ptr<const Bytes> gzipped;  // null when not compressed

    std::size_t Size() const { return bytes->size() + (gzipped ? gzipped->size() : 0); }
};

// Least recently used files are dropped first. Files larger than a quarter
// of the budget are not kept. Single-threaded.
class FileCache {
public:
    explicit FileCache(std::size_t budget) : budget_(budget) {}
    std::shared_ptr<const ServedFile> Find(const std::string& key);
    void Put(const std::string& key, std::shared_ptr<const ServedFile> file);

private:
    using Order = std::list<std::pair<std::string, std::shared_ptr<const ServedFile>>>;
    std::size_t budget_;
    std::size_t used_ = 0;
    Order order_;  // most recent first
    std::unordered_map<std::string, Order::iterator> index_;
};

// A quoted strong validator of `bytes`.
std::string EtagOf(const Bytes& bytes);
// A quoted strong validator of a page or file served from stored bytes of
// SHA-256 `storedHash`, rewritten with `tags` put first (none for a file
// served as stored).
std::string EtagOf(const Sha256Hash& storedHash, std::string_view tags);

}  // namespace pw::serve
