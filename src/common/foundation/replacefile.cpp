#include "common/foundation/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/foundation/filelock.h"

namespace {

namespace fs = std::filesystem;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the result (a delayed write error shows here).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

private:
    int fd_;
};

// Where the bytes must go: a symbolic link is followed to the file it names.
fs::path ResolveTarget(const std::string& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path target = fs::canonical(path, ec);
    return ec ? fs::path(path) : target;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the temporary file completely and durably; false leaves it to be removed.
bool FillTemporary(Descriptor& temp, const std::string& bytes, mode_t mode) {
    return WriteAll(temp.get(), bytes) && fchmod(temp.get(), mode) == 0 && fsync(temp.get()) == 0 &&
           temp.Close();
}

void SyncDirectory(const fs::path& dir) {
    Descriptor d(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.get() >= 0) fsync(d.get());
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
    const fs::path target = ResolveTarget(path);
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || access(target.c_str(), W_OK) != 0)) return false;
    const mode_t mode = exists ? (existing.st_mode & 07777) : (S_IRUSR | S_IWUSR);

    // Other processes that lock the target wait until the new content is in place.
    Descriptor lock(exists ? open(target.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    const bool locked = lock.get() >= 0 && lockWholeFile(lock.get());

    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    Descriptor out(mkostemp(temp.data(), O_CLOEXEC));
    bool ok = out.get() >= 0;
    if (ok) {
        ok = FillTemporary(out, bytes, mode) && rename(temp.c_str(), target.c_str()) == 0;
        if (!ok) unlink(temp.c_str());
    }
    if (ok) SyncDirectory(dir);
    if (locked) unlockWholeFile(lock.get());
    return ok;
}
