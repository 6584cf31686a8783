#include "common/foundation/writablefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>

#include "common/foundation/debuglog.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path

// The kernel's own test: a link this user owns is followed anywhere; another user's
// only outside a sticky world-writable directory, or when it is the directory owner's.
bool MayFollow(const struct stat& link, const fs::path& directory)
{
    if (link.st_uid == geteuid())
        return true;
    struct stat dir {};
    if (stat(directory.empty() ? "." : directory.c_str(), &dir) != 0)
        return false;
    const bool shared = (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || dir.st_uid == link.st_uid;
}

// The parent of a path whose parts are all real directories, so that going up is
// exact without asking the file system.
fs::path Up(const fs::path& done)
{
    if (done.empty() || done.filename() == "..")
        return done / "..";
    return done == done.root_path() ? done : done.parent_path();
}

}  // namespace

std::optional<std::string> ResolveForWriting(const std::string& path, bool followLast)
{
    if (path.empty())
        return path;
    const fs::path input(path);
    const fs::path parts = input.relative_path();
    std::deque<fs::path> pending(parts.begin(), parts.end());
    fs::path done = input.root_path();
    int links = 0;
    while (!pending.empty()) {
        const fs::path part = pending.front();
        pending.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            done = Up(done);
            continue;
        }
        const fs::path next = done / part;
        struct stat st {};
        if (lstat(next.c_str(), &st) != 0) {
            // What is missing is the open's to report; nothing beyond it can be a link.
            for (done = next; !pending.empty(); pending.pop_front())
                done /= pending.front();
            break;
        }
        if (!S_ISLNK(st.st_mode) || (pending.empty() && !followLast)) {
            done = next;
            continue;
        }
        if (!MayFollow(st, done)) {
            LogMessage(
                "%s not written: the symbolic link %s in a shared sticky directory belongs to user %u, "
                "neither this user nor the directory's owner\n",
                path.c_str(), next.c_str(), static_cast<unsigned>(st.st_uid));
            errno = EACCES;
            return std::nullopt;
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(next, error);
        if (error || ++links > kMaxLinks) {
            errno = error ? error.value() : ELOOP;
            return std::nullopt;
        }
        const fs::path targetParts = target.relative_path();
        pending.insert(pending.begin(), targetParts.begin(), targetParts.end());
        if (target.has_root_path())
            done = target.root_path();
    }
    return done.empty() ? std::string(".") : done.string();
}

int OpenForWriting(const std::string& path, int flags, mode_t mode)
{
    const bool exclusive = (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0;
    const std::optional<std::string> resolved = ResolveForWriting(path, !exclusive);
    if (!resolved)
        return -1;
    const int fd = open(resolved->c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0 || (flags & O_NONBLOCK) != 0)
        return fd;
    const int status = fcntl(fd, F_GETFL);
    if (status >= 0 && fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0)
        return fd;
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

std::FILE* OpenStreamForWriting(const std::string& path, bool append)
{
    const int fd = OpenForWriting(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC));
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, append ? "a" : "w");
    if (file == nullptr)
        close(fd);
    return file;
}
