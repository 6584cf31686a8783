/*
 * Opens and reads files after checking that they are regular, reporting failures through errno.
 */
#include "common/foundation/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/foundation/descriptor.h"

int OpenRegularFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The open descriptor is examined rather than the path, so the file checked is the file later
    // read, even if the path is replaced meanwhile.
    struct stat st {};
    const bool examined = fstat(fd, &st) == 0;
    if (examined && S_ISREG(st.st_mode))
        return fd;
    const int error = !examined ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
    // close may change errno, so the reason was saved before it and is restored after.
    close(fd);
    errno = error;
    return -1;
}

bool ReadToEnd(int fd, std::string& content)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal before any data arrived is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

bool ReadRegularFile(const std::string& path, std::string& content)
{
    Descriptor file(OpenRegularFile(path));
    return file.get() >= 0 && ReadToEnd(file.get(), content);
}
