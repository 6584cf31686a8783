#include "common/foundation/replacefile.h"
#include "common/foundation/tempsibling.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "scratchdir.h"
#include "support/childprocess.h"

namespace fs = std::filesystem;

namespace {
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}
}  // namespace

TEST(ReplaceFile, CreatesOwnerOnlyFileAndLeavesNoTemporary)
{
    ScratchDir dir;
    ASSERT_TRUE(ReplaceFileContents(dir.File("a.xml"), "<a/>\n"));
    EXPECT_EQ(dir.Read("a.xml"), "<a/>\n");
    EXPECT_EQ(ModeOf(dir.File("a.xml")), 0600u);
    ASSERT_TRUE(ReplaceFileContents(dir.File("a.xml"), "<b/>\n"));
    EXPECT_EQ(dir.Read("a.xml"), "<b/>\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFile, KeepsPermissionsOfAnExistingFile)
{
    ScratchDir dir;
    dir.Write("a.xml", "old");
    chmod(dir.File("a.xml").c_str(), 0644);
    ASSERT_TRUE(ReplaceFileContents(dir.File("a.xml"), "new"));
    EXPECT_EQ(ModeOf(dir.File("a.xml")), 0644u);
}

// Each refusal leaves errno telling why, for the caller's message.
TEST(ReplaceFile, RefusesWhatCannotBeWritten)
{
    ScratchDir dir;
    errno = 0;
    EXPECT_FALSE(ReplaceFileContents(dir.File("missing/a.xml"), "x"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(dir.File("missing")));
    fs::create_directory(dir.File("sub"));
    errno = 0;
    EXPECT_FALSE(ReplaceFileContents(dir.File("sub"), "x"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(dir.File("sub")));
    if (fs::exists("/dev/full")) {  // every write: no space left
        errno = 0;
        EXPECT_FALSE(ReplaceFileContents("/dev/full", "x"));
        EXPECT_EQ(errno, ENOSPC);
    }
    if (geteuid() != 0) {  // root may write anything
        dir.Write("ro.xml", "keep");
        chmod(dir.File("ro.xml").c_str(), 0444);
        errno = 0;
        EXPECT_FALSE(ReplaceFileContents(dir.File("ro.xml"), "x"));
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(dir.Read("ro.xml"), "keep");
    }
}

TEST(ReplaceFile, WritesThroughASymbolicLink)
{
    ScratchDir dir;
    dir.Write("real.xml", "old");
    fs::create_symlink(dir.File("real.xml"), dir.File("link.xml"));
    ASSERT_TRUE(ReplaceFileContents(dir.File("link.xml"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.xml")));
    EXPECT_EQ(dir.Read("real.xml"), "new");
}

// A write that fails part-way (here: the file size limit, as a full disk would) is an
// error, and the old content stays whole.
TEST(ReplaceFile, FailedWriteIsAnErrorAndKeepsTheOldFile)
{
    ScratchDir dir;
    dir.Write("a.xml", "old content");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (ReplaceFileContents(dir.File("a.xml"), std::string(8192, 'x')))
            _exit(1);
        _exit(errno == EFBIG ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "the short write was reported as success";
    EXPECT_NE(WEXITSTATUS(status), 2) << "errno does not tell why";
    EXPECT_EQ(dir.Read("a.xml"), "old content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

namespace {

// Runs body in a child process as a user that owns nothing here (as root, the
// unprivileged "nobody"; otherwise this same user); true when body answered true.
bool AsAnotherUser(const std::function<bool()>& body)
{
    return InChildProcess(body, static_cast<int>(kNobody));
}

// A directory that the saving user may not write, holding a file that anyone may.
struct ClosedDirectory {
    ClosedDirectory(const ScratchDir& scratch, mode_t dirMode) : dir(scratch.File("closed"))
    {
        fs::create_directory(dir);
        std::ofstream(File()) << "old content";
        chmod(File().c_str(), 0666);
        // As root the other user is nobody, who may not write a 0755 directory of root's.
        chmod(dir.c_str(), geteuid() == 0 ? dirMode : 0555);
        chmod(scratch.Path().c_str(), 0755);
    }
    ~ClosedDirectory() { chmod(dir.c_str(), 0755); }
    std::string File() const { return dir + "/a.xml"; }
    std::size_t Entries() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    std::string dir;
};

std::string ReadAllOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Where the directory refuses a new file (or, under a sticky bit, the rename over
// another user's file), a writable target is written in place: same file, same mode.
TEST(ReplaceFile, WritesInPlaceWhereTheDirectoryRefusesATemporary)
{
    for (const mode_t dirMode : {mode_t{0755}, mode_t{01777}}) {
        ScratchDir scratch;
        ClosedDirectory closed(scratch, dirMode);
        struct stat before {};
        stat(closed.File().c_str(), &before);
        EXPECT_TRUE(AsAnotherUser([&] { return ReplaceFileContents(closed.File(), "<new/>\n"); }))
            << "directory mode " << std::oct << dirMode;
        EXPECT_EQ(ReadAllOf(closed.File()), "<new/>\n");
        struct stat after {};
        stat(closed.File().c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
        EXPECT_EQ(closed.Entries(), 1u);
        // Shorter content leaves nothing of the longer one behind.
        EXPECT_TRUE(AsAnotherUser([&] { return ReplaceFileContents(closed.File(), "<b/>"); }));
        EXPECT_EQ(ReadAllOf(closed.File()), "<b/>");
    }
}

// Writing in place is checked too: a write beyond what the disk (here, the file size
// limit) allows is false, found before the old content is touched.
TEST(ReplaceFile, FailedWriteInPlaceIsAnError)
{
    ScratchDir scratch;
    ClosedDirectory closed(scratch, 0755);
    EXPECT_FALSE(AsAnotherUser([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        return ReplaceFileContents(closed.File(), std::string(8192, 'x'));
    }));
    EXPECT_EQ(ReadAllOf(closed.File()), "old content");
    // A new file cannot be made there at all.
    EXPECT_FALSE(AsAnotherUser([&] { return ReplaceFileContents(closed.dir + "/new.xml", "x"); }));
    EXPECT_FALSE(fs::exists(closed.dir + "/new.xml"));
}

// Targets that are not regular files get what opening them for writing would give
// them; a FIFO without a reader is refused at once rather than waited on.
TEST(ReplaceFile, DevicesAndFifosTakeTheBytesAsTheyAre)
{
    EXPECT_TRUE(ReplaceFileContents("/dev/null", "<a/>"));
    ScratchDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReplaceFileContents(fifo, "<a/>"));
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(ReplaceFileContents(fifo, "<a/>"));
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 4);
    EXPECT_STREQ(got, "<a/>");
    close(reader);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

namespace {

// A child process that has begun a save of target: the path of its temporary file,
// and a pipe that ends it (by SIGKILL when killed, else by a plain exit).
class SavingChild {
public:
    SavingChild(const std::string& target, bool killed)
    {
        int report[2], release[2];
        if (pipe(report) != 0 || pipe(release) != 0)
            std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(report[0]);
            close(release[1]);
            TempSibling temp(target);
            [[maybe_unused]] ssize_t n = write(temp.Fd(), "<partial", 8);
            n = write(report[1], temp.Path().c_str(), temp.Path().size());
            close(report[1]);
            if (killed)
                raise(SIGKILL);
            char c;
            n = read(release[0], &c, 1);
            _exit(0);
        }
        close(report[1]);
        close(release[0]);
        release_ = release[1];
        char buffer[4096];
        const ssize_t got = read(report[0], buffer, sizeof buffer);
        close(report[0]);
        path_.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
        if (killed)
            End();
    }
    ~SavingChild() { End(); }
    const std::string& Path() const { return path_; }

private:
    void End()
    {
        if (release_ < 0)
            return;
        close(release_);
        release_ = -1;
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid_ = -1;
    int release_ = -1;
    std::string path_;
};

void Age(const std::string& path)
{
    const timespec old{time(nullptr) - 2 * kLeftoverAge.count(), 0};
    const timespec times[2] = {old, old};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}  // namespace

// A save removes the temporary files of saves of the same target that were killed,
// and nothing else: not a live save's, not a recent one, not another target's, not a
// file of another form or with a second link.
TEST(ReplaceFile, RemovesOnlyTheLeftoversOfKilledSaves)
{
    ScratchDir dir;
    dir.Write("a.xml", "old");
    const std::string target = dir.File("a.xml");
    SavingChild killed(target, true);
    SavingChild live(target, false);
    ASSERT_TRUE(fs::exists(killed.Path()));
    ASSERT_TRUE(fs::exists(live.Path()));
    Age(killed.Path());
    Age(live.Path());

    const std::vector<std::string> kept = {".a.xml.Fresh1", ".a.xml.Short",  ".a.xml.Toolong", ".b.xml.Other1",
                                           ".a.xml.Link01", ".a.xml.Sym001", ".a.xml.Dir001",  "a.xml.Nodot1"};
    for (const std::string& name : kept) {
        if (name == ".a.xml.Sym001")
            fs::create_symlink(dir.File(".a.xml.Fresh1"), dir.File(name));
        else if (name == ".a.xml.Dir001")
            fs::create_directory(dir.File(name));
        else if (name == ".a.xml.Link01")
            fs::create_hard_link(dir.File(".b.xml.Other1"), dir.File(name));
        else
            dir.Write(name, "x");
        if (name != ".a.xml.Fresh1")
            Age(dir.File(name));
    }

    ASSERT_TRUE(ReplaceFileContents(target, "new"));
    EXPECT_EQ(dir.Read("a.xml"), "new");
    EXPECT_FALSE(fs::exists(killed.Path())) << "a killed save's leftover stays";
    EXPECT_TRUE(fs::exists(live.Path())) << "a live save's temporary was removed";
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir.File(name)))) << name;
}
