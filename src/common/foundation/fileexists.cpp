/*
 * Tests a path by opening it as a regular file and closing it again.
 */
#include "common/foundation/fileexists.h"

#include <unistd.h>

#include "common/foundation/regularfile.h"

bool fileExists(const std::string& path)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}
