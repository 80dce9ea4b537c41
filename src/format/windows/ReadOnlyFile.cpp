// Reading a file through a Windows handle, opened by its UTF-16 path.
#include "format/ReadOnlyFile.h"

#include "format/FormatError.h"
#include "format/win32/WideText.h"

#include <windows.h>

namespace pw {

// Holds a Windows file handle from construction to destruction and reads byte ranges at given
// offsets. The constructor either yields an open handle and the file's size or throws; ReadAt
// either fills the whole request or throws.
ReadOnlyFile::ReadOnlyFile(const std::string& path) : m_path(path)
{
    const HANDLE file = CreateFileW(WideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) {
        // Fetched before CloseHandle, which may replace the last error. The handle must be closed
        // here, since the destructor does not run when a constructor throws.
        const std::string reason = SystemMessage(GetLastError());
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        throw FormatError("Cannot open " + path + ": " + reason);
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    m_size = size.QuadPart;
}

ReadOnlyFile::~ReadOnlyFile()
{
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

void ReadOnlyFile::ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t length) const
{
    std::size_t done = 0;
    while (done < length) {
        // The position travels with each call, so a read does not depend on where an earlier one
        // left the file pointer.
        OVERLAPPED at{};
        const std::int64_t position = offset + std::int64_t(done);
        at.Offset = DWORD(position);
        at.OffsetHigh = DWORD(position >> 32);
        // ReadFile takes a 32-bit length, so long requests go in pieces of at most 1 GiB: 2.5 GiB
        // is read as 1, 1 and 0.5.
        const DWORD asked = DWORD(std::min<std::size_t>(length - done, 1u << 30));
        DWORD got = 0;
        // Zero bytes count as failure; otherwise the loop would never end at a file's early end.
        if (!ReadFile(reinterpret_cast<HANDLE>(m_handle), out + done, asked, &got, &at) || got == 0) {
            const DWORD reason = GetLastError();
            throw FormatError("Cannot read " + m_path + ": "
                              + (got == 0 && reason == ERROR_SUCCESS ? "it got shorter" : SystemMessage(reason)));
        }
        done += got;
    }
}

}  // namespace pw
