/*
 * Takes the writable directory from the environment and falls back to "." if the value is unset,
 * empty or not a directory.
 */
#include <sys/stat.h>

#include <cstdlib>

#include "common/testframework/testcomponent.h"

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string ReadWriteDirectory()
{
    const char* value = std::getenv("JEXADIAGSWRITEDIR");
    std::string directory = value != nullptr ? value : "";
    // "/tmp/" becomes "/tmp", while the size test keeps a lone "/" from becoming empty.
    if (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return !directory.empty() && IsDirectory(directory) ? directory : ".";
}

std::string GetWriteDirectory()
{
    static const std::string directory = ReadWriteDirectory();
    return directory;
}
