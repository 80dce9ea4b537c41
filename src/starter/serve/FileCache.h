// Decoded book files kept for repeated requests, within a byte budget.
#pragma once

#include "format/Sha256.h"
#include "starter/serve/HttpResponse.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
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

// Least recently used files are dropped first, once the budget is passed,
// until an eighth of it is free. Files larger than a quarter of the budget
// are not kept. Safe from any number of threads at once: the keys are
// spread over shards, each locked alone, and a hit only reads its shard.
class FileCache {
public:
    explicit FileCache(std::size_t budget) : budget_(budget) {}
    std::shared_ptr<const ServedFile> Find(const std::string& key);
    // Keeps `file` unless the key is kept already or it is too large.
    void Put(const std::string& key, std::shared_ptr<const ServedFile> file);

private:
    struct Entry {
        std::shared_ptr<const ServedFile> file;
        // When the file was last asked for, in milliseconds of the steady
        // clock: written only when it changes, so hot files stay cheap.
        std::atomic<std::int64_t> lastUse{0};
    };
    struct Shard {
        std::shared_mutex mutex;
        std::unordered_map<std::string, Entry> entries;
    };
    static constexpr std::size_t ShardCount = 16;

    Shard& ShardOf(const std::string& key);
    void DropLeastRecent();

    std::size_t budget_;
    std::atomic<std::size_t> used_{0};
    std::mutex dropping_;  // one thread drops files at a time
    std::array<Shard, ShardCount> shards_;
};

// A quoted strong validator of `bytes`.
std::string EtagOf(const Bytes& bytes);
// A quoted strong validator of a page or file served from stored bytes of
// SHA-256 `storedHash`, rewritten with `tags` put first (none for a file
// served as stored).
std::string EtagOf(const Sha256Hash& storedHash, std::string_view tags);

}  // namespace pw::serve
