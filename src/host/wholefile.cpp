/*
 * Reads a file through POSIX calls in chunks of up to 64 KiB until read reports the end, and
 * discards what it has when a read fails.
 */
#include "host/wholefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pcidiag {

std::optional<std::string> ReadWholeFile(const std::string& path, std::string& reason)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::optional<std::string> bytes;
    if (fd >= 0) {
        // An empty file thus yields an empty string, not nothing.
        bytes.emplace();
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                if (got < 0)
                    bytes.reset();
                break;
            }
            bytes->append(buffer, static_cast<std::size_t>(got));
        }
    }
    // errno is taken before close, which could overwrite it.
    if (!bytes)
        reason = std::strerror(errno);
    if (fd >= 0)
        close(fd);
    return bytes;
}

}  // namespace pcidiag
