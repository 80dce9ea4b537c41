// Varints and sized texts, with every read checked against the block's end.
#include "format/SearchCoding.h"

#include "format/Utf8.h"

namespace pw {

// Writes and reads integers of seven bits a byte and texts led by their length; 300 becomes the
// bytes AC 02. The reader's methods advance one shared offset through the block and report errors
// through Fail. After a failure the offset stays put and further reads return false, so a caller
// can make several reads and check Failed once after them.
void AppendVarint(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(std::uint8_t(value | 0x80));
        value >>= 7;
    }
    out.push_back(std::uint8_t(value));
}

void AppendSizedText(std::vector<std::uint8_t>& out, std::string_view text)
{
    AppendVarint(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

bool SearchBlockReader::Fail(const std::string& what)
{
    // Only the first failure is recorded, with the offset at that moment.
    if (!m_failed)
        m_error = "The search index entry \"" + m_block + "\" is damaged: " + what + " (offset " + std::to_string(m_at)
                  + ")";
    m_failed = true;
    return false;
}

bool SearchBlockReader::Varint(std::uint64_t& value, const char* field)
{
    value = 0;
    if (m_failed)
        return false;
    // Shifts run from 0 to 63, so a varint takes ten bytes at most.
    for (int shift = 0; shift < 64; shift += 7) {
        if (m_at >= m_bytes.size())
            return Fail(std::string(field) + " is cut off");
        const std::uint8_t byte = m_bytes[m_at++];
        value |= std::uint64_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return true;
    }
    return Fail(std::string(field) + " runs past 64 bits");
}

bool SearchBlockReader::Count(std::size_t& value, std::size_t limit, const char* field)
{
    std::uint64_t read = 0;
    if (!Varint(read, field))
        return false;
    // Checked before narrowing to size_t; on failure the caller's value is left unchanged.
    if (read > limit)
        return Fail(std::string(field) + " " + std::to_string(read) + " passes its bound " + std::to_string(limit));
    value = std::size_t(read);
    return true;
}

bool SearchBlockReader::Byte(std::uint8_t& value, const char* field)
{
    if (m_failed)
        return false;
    if (m_at >= m_bytes.size())
        return Fail(std::string(field) + " is cut off");
    value = m_bytes[m_at++];
    return true;
}

bool SearchBlockReader::Bytes(std::size_t count, std::string_view& bytes, const char* field)
{
    if (m_failed)
        return false;
    // Comparing with what is left avoids a sum of offset and count that could overflow.
    if (count > Left())
        return Fail(std::string(field) + " of " + std::to_string(count) + " bytes passes the end");
    // A view into the block, not a copy: it is valid only while the block's vector lives
    // unchanged.
    bytes = std::string_view(reinterpret_cast<const char*>(m_bytes.data()) + m_at, count);
    m_at += count;
    return true;
}

bool SearchBlockReader::SizedText(std::string_view& text, const char* field)
{
    std::size_t length = 0;
    // Left is taken before the length itself is read, so Bytes must check again: with 5 bytes
    // left, a one-byte length of 5 passes Count but fails in Bytes, where 4 remain.
    if (!Count(length, Left(), field) || !Bytes(length, text, field))
        return false;
    if (const std::size_t bad = FirstInvalidUtf8(text); bad != std::string_view::npos) {
        // Steps back so that the error names the bad byte: for length 10 and bad 3, by 7.
        m_at -= length - bad;
        return Fail(std::string(field) + " is not UTF-8");
    }
    return true;
}

}  // namespace pw
