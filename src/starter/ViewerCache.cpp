// Writing the viewer to the cache folder, safely against other users and
// against a write cut short.
#include "starter/ViewerCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw {

namespace {

// Keeps the viewer program in a folder of this user's, under a name made from the SHA-256 of its
// bytes, so that later starts can use it again. CacheViewer makes the folder, checks who owns it
// and who can write to it, and only then looks for the file. A file that already holds the same
// bytes is kept; otherwise the image goes to a temporary file that is renamed into place. System
// failures are worded from errno, so Reason has to run before another call changes it.
constexpr mode_t PrivateFolder = 0700;
constexpr mode_t PrivateProgram = 0700;

std::string Reason(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

std::string Sha256Hex(ByteSpan bytes)
{
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), bytes.data());
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string hex;
    // The high half of the byte comes first: 0xa7 adds "a", then "7".
    for (std::uint8_t byte : digest)
        hex += Hex[byte >> 4], hex += Hex[byte & 15];
    return hex;
}

// Makes `path` and its missing parents, each only for this user.
bool MakeFolders(const std::string& path)
{
    // The search starts at 1 to pass over the leading slash: "/home/u/.cache" makes "/home",
    // "/home/u" and, once no slash is left, the whole path.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST also comes back for a plain file or a link, so success here does not prove that
        // the path is a folder; IsPrivateFolder checks that.
        if (mkdir(part.c_str(), PrivateFolder) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// A folder that belongs to this user and that no one else can write, so no
// one else can put another program under the viewer's name.
bool IsPrivateFolder(const std::string& path, std::string& error)
{
    struct stat info {};
    // lstat looks at the link itself, so a symbolic link in the folder's place is refused.
    if (lstat(path.c_str(), &info) != 0) {
        error = Reason("Cannot use the folder " + path);
        return false;
    }
    // 022 covers the write bits of group and others: mode 0755 passes, 0775 does not.
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 022) != 0) {
        error = path + " is not a folder that only you can write";
        return false;
    }
    return true;
}

bool WriteAll(int fd, ByteSpan bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // write may take fewer bytes than asked, so the loop goes on with the rest.
        bytes = bytes.subspan(std::size_t(written));
    }
    return true;
}

// True when `path` is this user's program with exactly the bytes of `image`.
bool HoldsImage(const std::string& path, ByteSpan image)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // These checks go through the open descriptor, so they concern the same file that is read
    // below, even if the name is replaced meanwhile.
    bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 0100) != 0
                && std::size_t(info.st_size) == image.size();
    ByteVector stored(same ? image.size() : 0);
    same = same && read(fd, stored.data(), stored.size()) == ssize_t(stored.size())
           && std::equal(stored.begin(), stored.end(), image.begin());
    close(fd);
    return same;
}

bool WriteAtomically(const std::string& path, const std::string& folder, ByteSpan image, std::string& error)
{
    // The temporary file lies in the target folder because rename cannot cross file systems.
    std::string temporary = folder + "/.viewer-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Reason("Cannot write in " + folder);
        return false;
    }
    // Mode and contents are settled before the rename, so the final name never shows a
    // half-written program.
    bool written = WriteAll(fd, image) && fchmod(fd, PrivateProgram) == 0 && fsync(fd) == 0;
    // close stands first so that it runs even after a failed write.
    written = close(fd) == 0 && written;
    if (written && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // The message is built before unlink, which may change errno.
    error = Reason("Cannot write the viewer to " + folder);
    unlink(temporary.c_str());
    return false;
}

}  // namespace

std::string ViewerCacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative path is passed over, and HOME is tried next.
    if (cache && cache[0] == '/')
        return std::string(cache) + "/pagewright";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache/pagewright";
    return {};
}

std::optional<std::string> CacheViewer(ByteSpan image, const std::string& folder, std::string& error)
{
    if (folder.empty()) {
        error = "There is no cache folder: neither XDG_CACHE_HOME nor HOME is set";
        return std::nullopt;
    }
    if (!MakeFolders(folder)) {
        error = Reason("Cannot make the folder " + folder);
        return std::nullopt;
    }
    if (!IsPrivateFolder(folder, error))
        return std::nullopt;
    const std::string path = folder + "/viewer-" + Sha256Hex(image);
    if (HoldsImage(path, image) || WriteAtomically(path, folder, image, error))
        return path;
    return std::nullopt;
}

}  // namespace pw
