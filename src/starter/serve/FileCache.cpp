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

std::string EtagOf(const Bytes& bytes)
{
    // FNV-1a over the bytes: a validator within one book, not a security check.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes)
        hash = (hash ^ b) * 0x100000001b3ull;
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace pw::serve
