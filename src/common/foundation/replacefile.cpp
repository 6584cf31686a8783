#include "common/foundation/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "common/foundation/descriptor.h"
#include "common/foundation/filelock.h"
#include "common/foundation/tempsibling.h"
#include "common/foundation/writablefile.h"

namespace {

namespace fs = std::filesystem;

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void SyncDirectory(const fs::path& dir)
{
    Descriptor d(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.get() >= 0)
        fsync(d.get());
}

// The directory (or its sticky bit) refuses this user a new file or the rename, while
// the target itself may still be writable.
bool DirectoryRefuses(int error)
{
    return error == EACCES || error == EPERM;
}

enum class Outcome { kWritten, kFailed, kDirectoryRefused };

// The atomic way: a temporary file beside the target, written completely and durably,
// renamed over it.
Outcome ReplaceThroughTemporary(const fs::path& target, const std::string& bytes, mode_t mode)
{
    TempSibling temp(target);
    if (temp.Fd() < 0)
        return DirectoryRefuses(errno) ? Outcome::kDirectoryRefused : Outcome::kFailed;
    const bool filled =
        WriteAll(temp.Fd(), bytes) && fchmod(temp.Fd(), mode) == 0 && fsync(temp.Fd()) == 0 && temp.Close();
    if (filled && rename(temp.Path().c_str(), target.c_str()) == 0) {
        SyncDirectory(target.has_parent_path() ? target.parent_path() : fs::path("."));
        return Outcome::kWritten;
    }
    const int error = errno;
    temp.Remove();
    errno = error;
    return filled && DirectoryRefuses(error) ? Outcome::kDirectoryRefused : Outcome::kFailed;
}

// The existing regular file overwritten where it is. Its space is reserved first, so
// that a full disk is found before the old content is touched wherever the file
// system can reserve; every write is still checked.
bool WriteInPlace(const fs::path& target, const std::string& bytes)
{
    Descriptor out(OpenForWriting(target, O_WRONLY));
    if (out.get() < 0)
        return false;
    const auto size = static_cast<off_t>(bytes.size());
    if (const int error = size > 0 ? posix_fallocate(out.get(), 0, size) : 0; error != 0) {
        errno = error;
        return false;
    }
    return WriteAll(out.get(), bytes) && ftruncate(out.get(), size) == 0 && fsync(out.get()) == 0 && out.Close();
}

// A character device or a FIFO takes the bytes as written, as opening the path for
// writing would give them; a FIFO without a reader is refused rather than waited on.
bool WriteToDevice(const fs::path& target, const std::string& bytes)
{
    Descriptor out(OpenForWriting(target, O_WRONLY));
    return out.get() >= 0 && WriteAll(out.get(), bytes) && out.Close();
}

bool ReplaceRegularFile(const fs::path& target, const std::string& bytes, bool exists, mode_t mode)
{
    RemoveLeftoverTemporaries(target);
    // Other processes that lock the target wait until the new content is in place.
    Descriptor lock(exists ? open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1);
    const bool locked = lock.get() >= 0 && lockWholeFile(lock.get());
    const Outcome outcome = ReplaceThroughTemporary(target, bytes, mode);
    const bool ok = outcome == Outcome::kWritten ||
                    (outcome == Outcome::kDirectoryRefused && exists && WriteInPlace(target, bytes));
    const int error = errno;
    if (locked)
        unlockWholeFile(lock.get());
    errno = error;
    return ok;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& bytes)
{
    const std::optional<std::string> resolved = ResolveForWriting(path);
    if (!resolved)
        return false;
    const fs::path target = *resolved;
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && access(target.c_str(), W_OK) != 0)
        return false;
    if (exists && (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode)))
        return WriteToDevice(target, bytes);
    // A directory or a socket cannot be opened for writing; a block device would have
    // its first bytes overwritten, which is never what a save means.
    if (exists && !S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : ENOTSUP;
        return false;
    }
    const mode_t mode = exists ? (existing.st_mode & 07777) : (S_IRUSR | S_IWUSR);
    return ReplaceRegularFile(target, bytes, exists, mode);
}
