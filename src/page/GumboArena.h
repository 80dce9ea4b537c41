// Memory for gumbo's parse trees, taken in large blocks and given back all
// at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <gumbo.h>
#include <memory>
#include <vector>

namespace pw {

// The parse tree's memory, taken in large blocks and given back all at once
// with the tree: gumbo allocates every node, attribute and string on its own,
// and with malloc that came to a third of the parse. The freeing gumbo does
// while it parses returns nothing here: the blocks end up at most about 1.6
// times what malloc would hold at its peak.
class GumboArena {
public:
    // Options that take the parse's memory from this arena, which must
    // outlive the parse's output; no parse errors are collected.
    GumboOptions Options()
    {
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = 0;  // parse errors are not wanted: collecting them costs time and memory
        options.allocator = [](void* arena, size_t size) { return static_cast<GumboArena*>(arena)->Take(size); };
        options.deallocator = [](void*, void*) {};
        options.userdata = this;
        return options;
    }

private:
    // Blocks grow from the first to the largest: the head of a page needs
    // little, a whole page of 100 KB some megabytes.
    static constexpr size_t FirstBlock = 64 << 10;
    static constexpr size_t LargestBlock = 1 << 20;

    void* Take(size_t size)
    {
        size = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
        if (size > m_left) {
            const size_t block = std::max(size, m_nextBlock);
            m_nextBlock = std::min(2 * m_nextBlock, LargestBlock);
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(block));
            m_free = m_blocks.back().get();
            m_left = block;
        }
        void* taken = m_free;
        m_free += size;
        m_left -= size;
        return taken;
    }

    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;
    size_t m_left = 0;
    size_t m_nextBlock = FirstBlock;
};

}  // namespace pw
