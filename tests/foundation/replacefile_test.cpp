#include "common/foundation/replacefile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "scratchdir.h"

namespace fs = std::filesystem;

namespace {
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}
}  // namespace

TEST(ReplaceFile, CreatesOwnerOnlyFileAndLeavesNoTemporary) {
    ScratchDir dir;
    ASSERT_TRUE(ReplaceFileContents(dir.File("a.xml"), "<a/>\n"));
    EXPECT_EQ(dir.Read("a.xml"), "<a/>\n");
    EXPECT_EQ(ModeOf(dir.File("a.xml")), 0600u);
    ASSERT_TRUE(ReplaceFileContents(dir.File("a.xml"), "<b/>\n"));
    EXPECT_EQ(dir.Read("a.xml"), "<b/>\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFile, KeepsPermissionsOfAnExistingFile) {
    ScratchDir dir;
    dir.Write("a.xml", "old");
    chmod(dir.File("a.xml").c_str(), 0644);
    ASSERT_TRUE(ReplaceFileContents(dir.File("a.xml"), "new"));
    EXPECT_EQ(ModeOf(dir.File("a.xml")), 0644u);
}

TEST(ReplaceFile, RefusesWhatCannotBeWritten) {
    ScratchDir dir;
    EXPECT_FALSE(ReplaceFileContents(dir.File("missing/a.xml"), "x"));
    EXPECT_FALSE(fs::exists(dir.File("missing")));
    fs::create_directory(dir.File("sub"));
    EXPECT_FALSE(ReplaceFileContents(dir.File("sub"), "x"));
    EXPECT_TRUE(fs::is_directory(dir.File("sub")));
    if (geteuid() != 0) {  // root may write anything
        dir.Write("ro.xml", "keep");
        chmod(dir.File("ro.xml").c_str(), 0444);
        EXPECT_FALSE(ReplaceFileContents(dir.File("ro.xml"), "x"));
        EXPECT_EQ(dir.Read("ro.xml"), "keep");
    }
}

TEST(ReplaceFile, WritesThroughASymbolicLink) {
    ScratchDir dir;
    dir.Write("real.xml", "old");
    fs::create_symlink(dir.File("real.xml"), dir.File("link.xml"));
    ASSERT_TRUE(ReplaceFileContents(dir.File("link.xml"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.xml")));
    EXPECT_EQ(dir.Read("real.xml"), "new");
}

// A write that fails part-way (here: the file size limit, as a full disk would) is an
// error, and the old content stays whole.
TEST(ReplaceFile, FailedWriteIsAnErrorAndKeepsTheOldFile) {
    ScratchDir dir;
    dir.Write("a.xml", "old content");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(ReplaceFileContents(dir.File("a.xml"), std::string(8192, 'x')) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the short write was reported as success";
    EXPECT_EQ(dir.Read("a.xml"), "old content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}
