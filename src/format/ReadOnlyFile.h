// A file opened for reading at any offset, by a UTF-8 path: POSIX calls in
// ReadOnlyFile.cpp, Windows' wide-character ones in windows/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pw {

class ReadOnlyFile {
public:
    // Throws FormatError naming the path and the reason when it cannot be opened.
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    std::int64_t Size() const { return m_size; }

    // Reads exactly `length` bytes at `offset` into `out`; throws FormatError
    // when they cannot all be read.
    void ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t length) const;

private:
    std::string m_path;
    std::intptr_t m_handle = -1;
    std::int64_t m_size = 0;
};

}  // namespace pw
