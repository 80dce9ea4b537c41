// Scanning the shelf and keeping its open books. A book is opened through a
// descriptor checked against the identity it was listed with, so what is
// served is the file the catalogue names; a file replaced under the same
// name is a new entry, and the old one's answers come from the old file to
// the end, since its descriptor stays open until its server is dropped.
#include "shelf/ShelfBooks.h"

#include "format/BookSignature.h"
#include "format/SearchPartSources.h"
#include "starter/serve/TextEscape.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pw::shelf {

namespace {

FileIdentity IdentityOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino, static_cast<std::int64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// The identity of the file at `path` now; nothing when it is gone or is
// not a regular file.
std::optional<FileIdentity> CurrentIdentity(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return IdentityOf(status);
}

std::int64_t FolderTime(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return -2;
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `text` with every `from` replaced by `to`: the reasons of a book opened
// through its descriptor name the file instead.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A descriptor of the regular file at `path`, never through a symbolic
// link; -1 with `error` when there is none.
int OpenRegularFile(const std::string& path, struct stat& status, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error = errno == ELOOP ? "a symbolic link, which the shelf does not follow"
                               : std::string("cannot be read: ") + std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        error = "not a regular file";
        return -1;
    }
    return fd;
}

// The book behind descriptor `fd`, its reasons naming `name`.
std::unique_ptr<BookArchive> OpenThrough(int fd, const std::string& name, std::string& error)
{
    const std::string through = "/proc/self/fd/" + std::to_string(fd);
    std::unique_ptr<BookArchive> archive = BookArchive::Open(through, error);
    error = Replaced(error, through, name);
    return archive;
}

}  // namespace

ShelfBooks::ShelfBooks(std::vector<std::string> roots, std::string prefix, ShelfLimits limits)
    : prefix_(std::move(prefix)), limits_(limits)
{
    limits_.maxOpenBooks = std::max<std::size_t>(limits_.maxOpenBooks, 1);
    for (std::string& root : roots) {
        struct stat status {};
        if (stat(root.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            folders_.push_back({std::move(root)});
        else
            files_.push_back(std::move(root));
    }
    Rescan();
}

void ShelfBooks::Refresh(bool everyFile)
{
    bool changed = false;
    for (const Folder& folder : folders_)
        changed = changed || FolderTime(folder.path) != folder.mtimeNs;
    for (const ShelfBook& book : books_)
        if (!changed && (everyFile || std::find(files_.begin(), files_.end(), book.path) != files_.end()))
            changed = FileChanged(book);
    if (changed)
        Rescan();
}

bool ShelfBooks::FileChanged(const ShelfBook& book) const
{
    const std::optional<FileIdentity> now = CurrentIdentity(book.path);
    return now ? !(*now == book.identity) : book.damaged.empty() || book.identity.inode != 0;
}

const ShelfBook* ShelfBooks::Find(std::string_view bookId) const
{
    const auto found = byId_.find(bookId);
    return found == byId_.end() ? nullptr : &books_[found->second];
}

std::string ShelfBooks::BookPath(std::string_view bookId) const
{
    return prefix_ + "/b/" + Replaced(serve::PercentEncodedPath(bookId), "/", "%2F");
}

std::vector<std::string> ShelfBooks::CandidatePaths() const
{
    std::vector<std::string> paths = files_;
    for (const Folder& folder : folders_) {
        DIR* dir = opendir(folder.path.c_str());
        if (!dir)
            continue;
        while (const dirent* entry = readdir(dir)) {
            // Hidden files are not the shelf's: a copy being written, an editor's.
            if (entry->d_name[0] == '.' || entry->d_type == DT_DIR)
                continue;
            paths.push_back(folder.path + (folder.path.ends_with('/') ? "" : "/") + entry->d_name);
        }
        closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

ShelfBook ShelfBooks::Inspect(const std::string& path, const std::string& name) const
{
    ShelfBook book;
    book.path = path;
    book.name = name;
    struct stat status {};
    const int fd = OpenRegularFile(path, status, book.damaged);
    if (fd < 0)
        return book;
    book.identity = IdentityOf(status);
    std::string error;
    const std::unique_ptr<BookArchive> archive = OpenThrough(fd, name, error);
    close(fd);
    if (!archive) {
        book.damaged = error;
        return book;
    }
    const BookSettings& settings = archive->Settings();
    book.bookId = settings.bookId;
    book.title = settings.title.empty() ? name : settings.title;
    book.author = settings.author;
    book.entryCount = archive->FileNames().size();
    const signature::SignatureState signature = signature::CheckBookSignature(*archive);
    book.signer = signature.keyName;
    if (signature.verdict == signature::Verdict::Failed && !limits_.ignoreSignatures)
        book.damaged = "its signature fails: " + signature.problem;
    else if (book.bookId.empty())
        book.damaged = "the book has no BookId";
    return book;
}

void ShelfBooks::Rescan()
{
    for (Folder& folder : folders_)
        folder.mtimeNs = FolderTime(folder.path);
    std::vector<ShelfBook> books;
    for (const std::string& path : CandidatePaths()) {
        const auto previous = std::find_if(books_.begin(), books_.end(),
                                           [&](const ShelfBook& book) { return book.path == path; });
        const std::optional<FileIdentity> now = CurrentIdentity(path);
        if (previous != books_.end() && now && *now == previous->identity && previous->identity.inode != 0)
            books.push_back(*previous);
        else
            books.push_back(Inspect(path, FileName(path)));
    }
    // In name order, the first file with a BookId holds it.
    std::map<std::string, std::string, std::less<>> holders;
    for (ShelfBook& book : books) {
        if (book.damaged.starts_with("the same BookId as "))
            book.damaged.clear();
        if (!book.damaged.empty())
            continue;
        const auto [holder, first] = holders.emplace(book.bookId, book.name);
        if (!first)
            book.damaged = "the same BookId as " + holder->second;
    }
    std::stable_sort(books.begin(), books.end(), [](const ShelfBook& a, const ShelfBook& b) {
        if (a.damaged.empty() != b.damaged.empty())
            return a.damaged.empty();
        return a.damaged.empty() ? serve::Lower(a.title) < serve::Lower(b.title) : a.name < b.name;
    });
    books_ = std::move(books);
    byId_.clear();
    for (std::size_t i = 0; i < books_.size(); ++i)
        if (books_[i].damaged.empty())
            byId_.emplace(books_[i].bookId, i);
    CloseChanged();
}

// Open books no longer listed as they were are dropped.
void ShelfBooks::CloseChanged()
{
    open_.remove_if([this](const std::unique_ptr<OpenBook>& open) {
        const ShelfBook* book = Find(open->bookId);
        return !book || !(book->identity == open->identity);
    });
}

std::unique_ptr<ShelfBooks::OpenBook> ShelfBooks::OpenFile(const ShelfBook& book) const
{
    struct stat status {};
    std::string error;
    const int fd = OpenRegularFile(book.path, status, error);
    if (fd < 0)
        return nullptr;
    auto open = std::make_unique<OpenBook>();
    open->bookId = book.bookId;
    open->identity = IdentityOf(status);
    if (open->identity == book.identity)
        open->archive = OpenThrough(fd, book.name, error);
    close(fd);
    if (!open->archive)
        return nullptr;
    serve::ServeSettings settings;
    settings.pageBase = BookPath(book.bookId);
    settings.cacheBudget = limits_.cacheBytes / limits_.maxOpenBooks;
    open->server = std::make_unique<serve::BookServer>(*open->archive, &OpenArchiveSearch, settings);
    return open;
}

serve::BookServer* ShelfBooks::Open(std::string_view bookId)
{
    const ShelfBook* book = Find(bookId);
    if (book && FileChanged(*book)) {
        Rescan();
        book = Find(bookId);
    }
    if (!book)
        return nullptr;
    const auto found = std::find_if(open_.begin(), open_.end(),
                                    [&](const auto& open) { return open->bookId == bookId; });
    if (found != open_.end()) {
        open_.splice(open_.begin(), open_, found);
        return open_.front()->server.get();
    }
    std::unique_ptr<OpenBook> opened = OpenFile(*book);
    if (!opened) {
        // Changed between the look and the opening: looked at once more.
        Rescan();
        book = Find(bookId);
        opened = book ? OpenFile(*book) : nullptr;
        if (!opened)
            return nullptr;
    }
    open_.push_front(std::move(opened));
    while (open_.size() > limits_.maxOpenBooks)
        open_.pop_back();
    return open_.front()->server.get();
}

}  // namespace pw::shelf
