/*
 * Creates one entry of each kind in a temporary directory and checks which ones fileExists
 * accepts. Empty files and links to regular files count; directories, pipes and the empty path do
 * not.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "common/foundation/fileexists.h"

namespace {

namespace fs = std::filesystem;

TEST(FileExists, OnlyReadableRegularFiles)
{
    // The process id keeps runs at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("pcitest-exists-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "sysconf.xml") << "<root/>";
    std::ofstream(dir / "empty.txt");
    // Nobody writes to this pipe, so a plain open for reading would hang the test.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "sysconf.xml", dir / "link.xml");

    struct Case {
        fs::path path;
        bool exists;
    } cases[] = {
        {dir / "sysconf.xml", true},
        {dir / "empty.txt", true},
        {dir / "link.xml", true},
        {dir / "missing.xml", false},
        {dir, false},
        {dir / "fifo", false},  // and it does not block
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileExists(c.path.string()), c.exists) << c.path;
    }
    fs::remove_all(dir);
}

}  // namespace
