// The decoded-file cache and the validators of served files.
#include "starter/serve/FileCache.h"

#include <cstdio>

namespace pw::serve {

std::shared_ptr<const ServedFile> FileCache::Find(const std::string& key)
{
    const auto found = index_.find(key);
    if (found == index_.end())
        return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
}

void FileCache::Put(const std::string& key, std::shared_ptr<const ServedFile> file)
{
    const std::size_t size = file->Size();
    if (size > budget_ / 4 || index_.count(key))
        return;
    order_.emplace_front(key, std::move(file));
    index_[key] = order_.begin();
    used_ += size;
    while (used_ > budget_) {
        used_ -= order_.back().second->Size();
        index_.erase(order_.back().first);
        order_.pop_back();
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
