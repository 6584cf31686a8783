/*
 * Creates a locked temporary file beside a save's target and clears away those that killed saves
 * left behind. The clean-up scans the target's directory and narrows down by name form, then by
 * file attributes and age, then by lock, before it unlinks. Both halves build names from Prefix
 * and kRandomLength, so they must change together.
 */
#include "common/foundation/tempsibling.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "common/foundation/descriptor.h"
#include "common/foundation/filelock.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRandomLength = 6;  // mkostemp's XXXXXX

std::string Prefix(const fs::path& target)
{
    return "." + target.filename().string() + ".";
}

fs::path DirectoryOf(const fs::path& target)
{
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool HasTemporaryForm(const std::string& name, const std::string& prefix)
{
    // For the target a.xml the prefix is ".a.xml." (7 characters), so a match has 13. A name like
    // ".a.xml.backup" matches too, which is why IsLeftover looks further.
    if (name.size() != prefix.size() + kRandomLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!IsAlnum(name[i]))
            return false;
    return true;
}

bool IsLeftover(const struct stat& st)
{
    const std::time_t now = std::time(nullptr);
    // A modification time in the future gives a negative age, so such a file stays.
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
           now - st.st_mtime >= static_cast<std::time_t>(kLeftoverAge.count());
}

// The lock is taken on the file opened, and the name is removed only while it still
// names that same file.
void RemoveIfLeftover(int dirFd, const char* name)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO of that name, and O_NOFOLLOW makes it fail
    // on a symbolic link.
    Descriptor file(openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (file.get() < 0 || fstat(file.get(), &opened) != 0 || !IsLeftover(opened))
        return;
    if (!tryLockWholeFile(file.get()))
        return;  // a live save is writing it
    struct stat named {};
    if (fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // Between the open and the lock the name may have been renamed away or reused; device and
    // inode together show whether it is still the locked file.
    if (named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        unlinkat(dirFd, name, 0);
}

}  // namespace

TempSibling::TempSibling(const fs::path& target)
    : path_((DirectoryOf(target) / (Prefix(target) + std::string(kRandomLength, 'X'))).string()),
      fd_(mkostemp(path_.data(), O_CLOEXEC))
{
    // Where no lock can be had, the leftover age alone guards the file.
    if (fd_ >= 0)
        tryLockWholeFile(fd_);
}

TempSibling::~TempSibling()
{
    if (fd_ >= 0)
        close(fd_);
}

bool TempSibling::Close()
{
    // Forgetting the descriptor first keeps the destructor from closing the same number again,
    // which might by then belong to another file.
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && close(fd) == 0;
}

void TempSibling::Remove()
{
    unlink(path_.c_str());
}

void RemoveLeftoverTemporaries(const fs::path& target)
{
    const std::string prefix = Prefix(target);
    DIR* dir = opendir(DirectoryOf(target).c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (HasTemporaryForm(entry->d_name, prefix))
            RemoveIfLeftover(dirfd(dir), entry->d_name);
    }
    closedir(dir);
}
