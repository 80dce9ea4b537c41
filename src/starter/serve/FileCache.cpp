// The decoded-file cache and the validators of served files.
#include "starter/serve/FileCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <tuple>
#include <vector>

namespace pw::serve {

namespace {

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

FileCache::Shard& FileCache::ShardOf(const std::string& key)
{
    return shards_[std::hash<std::string>{}(key) % ShardCount];
}

std::shared_ptr<const ServedFile> FileCache::Find(const std::string& key)
{
    Shard& shard = ShardOf(key);
    const std::shared_lock<std::shared_mutex> reading(shard.mutex);
    const auto found = shard.entries.find(key);
    if (found == shard.entries.end())
        return nullptr;
    const std::int64_t now = NowMs();
    if (found->second.lastUse.load(std::memory_order_relaxed) != now)
        found->second.lastUse.store(now, std::memory_order_relaxed);
    return found->second.file;
}

void FileCache::Put(const std::string& key, std::shared_ptr<const ServedFile> file)
{
    const std::size_t size = file->Size();
    if (size > budget_ / 4)
        return;
    {
        Shard& shard = ShardOf(key);
        const std::unique_lock<std::shared_mutex> writing(shard.mutex);
        const auto [kept, added] = shard.entries.try_emplace(key);
        if (!added)
            return;
        kept->second.file = std::move(file);
        kept->second.lastUse = NowMs();
    }
    if (used_ += size; used_ > budget_)
        DropLeastRecent();
}

// Drops the files asked for least recently until an eighth of the budget is
// free, so that a run of new files does not sort the cache for each one.
void FileCache::DropLeastRecent()
{
    const std::lock_guard<std::mutex> one(dropping_);
    if (used_ <= budget_)
        return;
    std::vector<std::tuple<std::int64_t, std::size_t, std::string>> kept;  // last use, shard, key
    for (std::size_t i = 0; i < ShardCount; ++i) {
        const std::shared_lock<std::shared_mutex> reading(shards_[i].mutex);
        for (const auto& [key, entry] : shards_[i].entries)
            kept.emplace_back(entry.lastUse.load(std::memory_order_relaxed), i, key);
    }
    std::sort(kept.begin(), kept.end());
    for (const auto& [lastUse, i, key] : kept) {
        if (used_ <= budget_ - budget_ / 8)
            return;
        const std::unique_lock<std::shared_mutex> writing(shards_[i].mutex);
        const auto found = shards_[i].entries.find(key);
        if (found == shards_[i].entries.end())
            continue;
        used_ -= found->second.file->Size();
        shards_[i].entries.erase(found);
    }
}

namespace {

// FNV-1a: a validator within one book, not a security check.
constexpr std::uint64_t FnvStart = 0xcbf29ce484222325ull;

template <typename Range>
std::uint64_t Fnv(std::uint64_t hash, const Range& bytes)
{
    for (const auto b : bytes)
        hash = (hash ^ std::uint8_t(b)) * 0x100000001b3ull;
    return hash;
}

std::string Quoted(std::uint64_t hash, const char* prefix)
{
    char text[32];
    std::snprintf(text, sizeof text, "\"%s%016llx\"", prefix, static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

std::string EtagOf(const Bytes& bytes)
{
    return Quoted(Fnv(FnvStart, bytes), "");
}

std::string EtagOf(const Sha256Hash& storedHash, std::string_view tags)
{
    // Its own prefix, so it never equals a validator of served bytes.
    return Quoted(Fnv(Fnv(FnvStart, storedHash), tags), "d");
}

}  // namespace pw::serve
