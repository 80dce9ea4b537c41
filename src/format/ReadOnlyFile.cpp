// Reading a file through a descriptor with pread.
#include "format/ReadOnlyFile.h"

#include "format/FormatError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw {

// Holds one descriptor from construction to destruction and reads through it at explicit offsets,
// so reads share no file position. The size is taken once, at opening.
ReadOnlyFile::ReadOnlyFile(const std::string& path) : m_path(path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        // Saved first, because close may overwrite errno.
        const int reason = errno;
        if (fd >= 0)
            ::close(fd);
        throw FormatError("Cannot open " + path + ": " + std::strerror(reason));
    }
    m_handle = fd;
    m_size = info.st_size;
}

ReadOnlyFile::~ReadOnlyFile()
{
    ::close(int(m_handle));
}

void ReadOnlyFile::ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t length) const
{
    std::size_t done = 0;
    while (done < length) {
        // pread may return fewer bytes than asked: after 3 of 10, the next turn asks for 7 at
        // offset + 3.
        const ssize_t got = pread(int(m_handle), out + done, length - done, offset + std::int64_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file and sets no errno, hence the separate reason.
        if (got <= 0)
            throw FormatError("Cannot read " + m_path + ": " + (got < 0 ? std::strerror(errno) : "it got shorter"));
        done += std::size_t(got);
    }
}

}  // namespace pw
