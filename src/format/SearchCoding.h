// Variable-length integers and length-prefixed strings of the search index
// in parts, written and read with every read bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

// Seven bits a byte, low first; the high bit says another byte follows.
void AppendVarint(std::vector<std::uint8_t>& out, std::uint64_t value);
void AppendSizedText(std::vector<std::uint8_t>& out, std::string_view text);

// Reads one stored block; the first failure sets the error (naming the
// block, the field and the offset) and every later read fails too.
class SearchBlockReader {
public:
    SearchBlockReader(std::string_view block, const std::vector<std::uint8_t>& bytes, std::string& error)
        : m_block(block), m_bytes(bytes), m_error(error)
    {}

    bool Varint(std::uint64_t& value, const char* field);
    // A varint at most `limit`.
    bool Count(std::size_t& value, std::size_t limit, const char* field);
    bool Byte(std::uint8_t& value, const char* field);
    bool Bytes(std::size_t count, std::string_view& bytes, const char* field);
    // A varint length and that many bytes of well-formed UTF-8.
    bool SizedText(std::string_view& text, const char* field);
    bool Fail(const std::string& what);

    bool AtEnd() const { return m_at == m_bytes.size(); }
    std::size_t Offset() const { return m_at; }
    std::size_t Left() const { return m_bytes.size() - m_at; }
    bool Failed() const { return m_failed; }

private:
    std::string m_block;
    const std::vector<std::uint8_t>& m_bytes;
    std::string& m_error;
    std::size_t m_at = 0;
    bool m_failed = false;
};

}  // namespace pw
