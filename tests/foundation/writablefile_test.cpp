#include "common/foundation/writablefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "common/foundation/replacefile.h"
#include "scratchdir.h"
#include "support/childprocess.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kDaemon = 1;  // a third user, neither the follower nor the directory's owner

// The ways the component writes a file: a whole replacement, an appended journal line,
// a debug file emptied first.
struct Writer {
    const char* name;
    std::function<bool(const std::string&)> write;
    const char* contentAfter;  // of a file that held "old"
};

bool WriteStream(const std::string& path, bool append)
{
    std::FILE* file = OpenStreamForWriting(path, append);
    if (file == nullptr)
        return false;
    return std::fputs("new", file) >= 0 && std::fclose(file) == 0;
}

const Writer kWriters[] = {
    {"replace", [](const std::string& path) { return ReplaceFileContents(path, "new"); }, "new"},
    {"append", [](const std::string& path) { return WriteStream(path, true); }, "oldnew"},
    {"truncate", [](const std::string& path) { return WriteStream(path, false); }, "new"},
};

enum class Form { kLastPart, kRelativeLastPart, kDirectory, kChain };

struct Case {
    const char* label;
    uid_t follower;
    uid_t linkOwner;
    mode_t sharedMode;
    uid_t sharedOwner;
    Form form;
    bool followed;
};

// A root-owned scratch tree: real/data.xml, the file a planted link aims at (writable by
// anyone, so that only the link rule can refuse), and the directory "shared" that
// holds the link.
class Planted {
public:
    explicit Planted(const Case& c)
    {
        chmod(scratch.Path().c_str(), 0755);
        fs::create_directory(scratch.File("real"));
        chmod(scratch.File("real").c_str(), 0777);
        scratch.Write("real/data.xml", "old");
        chmod(Victim().c_str(), 0666);
        fs::create_directory(Shared());
        chmod(Shared().c_str(), c.sharedMode);
        switch (c.form) {
        case Form::kLastPart:
            Link(Victim(), "data.xml", c.linkOwner);
            path_ = Shared() + "/data.xml";
            break;
        case Form::kRelativeLastPart:
            Link("../real/data.xml", "data.xml", c.linkOwner);
            path_ = Shared() + "/data.xml";
            break;
        case Form::kDirectory:
            Link(scratch.File("real"), "dir", c.linkOwner);
            path_ = Shared() + "/dir/data.xml";
            break;
        case Form::kChain:  // the follower's own link to the planted one
            Link(Victim(), "data.xml", c.linkOwner);
            Link("data.xml", "first.xml", c.follower);
            path_ = Shared() + "/first.xml";
            break;
        }
        // The directory's owner is set last: links made by root in another user's
        // directory are root's until handed over.
        chown(Shared().c_str(), c.sharedOwner, c.sharedOwner);
        chmod(Shared().c_str(), c.sharedMode);
    }

    std::string Victim() const { return scratch.File("real/data.xml"); }
    std::string Shared() const { return scratch.File("shared"); }
    const std::string& Path() const { return path_; }
    std::string VictimContent() const { return scratch.Read("real/data.xml"); }

private:
    void Link(const std::string& target, const std::string& name, uid_t owner) const
    {
        const std::string at = Shared() + "/" + name;
        fs::create_symlink(target, at);
        lchown(at.c_str(), owner, owner);
    }

    ScratchDir scratch;
    std::string path_;
};

}  // namespace

// A link in a sticky world-writable directory is followed only when the writer or the
// directory's owner owns it, for the link named and for every link on the way; every
// way of writing keeps to it. Where a link is refused, the write fails with EACCES and
// neither the file it aims at nor the link changes.
TEST(WritableFile, LinksInSharedDirectoriesAreFollowedOnlyAsTheKernelRuleAllows)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs root";
    const Case cases[] = {
        {"root, another user's link in root's sticky directory", kRoot, kNobody, 01777, kRoot, Form::kLastPart, false},
        {"root, a relative link of another user", kRoot, kNobody, 01777, kRoot, Form::kRelativeLastPart, false},
        {"root, another user's link as a directory on the way", kRoot, kNobody, 01777, kRoot, Form::kDirectory, false},
        {"root, its own link leading to another user's", kRoot, kNobody, 01777, kRoot, Form::kChain, false},
        {"user, a third user's link in root's sticky directory", kNobody, kDaemon, 01777, kRoot, Form::kLastPart,
         false},
        {"root, its own link", kRoot, kRoot, 01777, kRoot, Form::kLastPart, true},
        {"user, its own link", kNobody, kNobody, 01777, kRoot, Form::kLastPart, true},
        {"user, the directory owner's link", kNobody, kRoot, 01777, kRoot, Form::kLastPart, true},
        {"user, the directory owner's link on the way", kNobody, kRoot, 01777, kRoot, Form::kDirectory, true},
        {"root, the directory owner's link in a user's sticky directory", kRoot, kNobody, 01777, kNobody,
         Form::kRelativeLastPart, true},
        {"root, another user's link in a directory without the sticky bit", kRoot, kNobody, 0777, kRoot,
         Form::kLastPart, true},
        {"root, another user's link in a sticky directory not writable by all", kRoot, kNobody, 01775, kRoot,
         Form::kChain, true},
    };
    for (const Case& c : cases) {
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(std::string(c.label) + ", " + w.name);
            const Planted planted(c);
            const bool wrote = InChildProcess(
                [&] {
                    errno = 0;
                    const bool ok = w.write(planted.Path());
                    return c.followed ? ok : !ok && errno == EACCES;
                },
                static_cast<int>(c.follower));
            EXPECT_TRUE(wrote);
            EXPECT_EQ(planted.VictimContent(), c.followed ? w.contentAfter : "old");
            EXPECT_TRUE(fs::is_symlink(
                fs::symlink_status(planted.Shared() + (c.form == Form::kDirectory ? "/dir" : "/data.xml"))));
        }
    }
}

// Writes without links are untouched by the rule, wherever the path leads.
TEST(WritableFile, PathsWithoutLinksAndLinkLoops)
{
    ScratchDir dir;
    fs::create_directory(dir.File("sub"));
    const InDirectory here(dir.Path());
    ASSERT_EQ(ResolveForWriting("sub/../sub/./a.xml"), std::optional<std::string>("sub/a.xml"));
    ASSERT_EQ(ResolveForWriting("../x.xml"), std::optional<std::string>("../x.xml"));
    ASSERT_EQ(ResolveForWriting("missing/../a.xml"), std::optional<std::string>("missing/../a.xml"));
    fs::create_symlink("sub", "up");
    ASSERT_EQ(ResolveForWriting("up/../a.xml"), std::optional<std::string>("a.xml"));
    ASSERT_EQ(ResolveForWriting("up", false), std::optional<std::string>("up"));

    fs::create_symlink("loop", "loop");
    errno = 0;
    EXPECT_EQ(ResolveForWriting("loop"), std::nullopt);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(ReplaceFileContents("loop", "x"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("loop")));
}

// A FIFO in a journal's place without a reader is refused at once, not waited on.
TEST(WritableFile, AFifoWithoutAReaderIsRefusedAtOnce)
{
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.File("trumel.txt").c_str(), 0600), 0);
    EXPECT_TRUE(InChildProcess(
        [&] {
            errno = 0;
            return OpenStreamForWriting(dir.File("trumel.txt"), true) == nullptr && errno == ENXIO;
        },
        -1, 10));
}
