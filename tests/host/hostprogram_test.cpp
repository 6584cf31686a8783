// pcidiag's whole run against the framework's fixture component, each run in a child
// process of its own (as the program is, with its own library and environment).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/scratchdir.h"
#include "host/hostprogram.h"
#include "support/childprocess.h"

namespace fs = std::filesystem;

namespace {

// pcidiag with the fixture component in the current directory, in a child process
// (as user when given): whether it ended with status; what it printed goes to
// "output.txt".
bool PcidiagEnds(const std::vector<std::string>& arguments, int status, int user = -1)
{
    std::ofstream("output.txt").close();
    chmod("output.txt", 0666);
    return InChildProcess(
        [&] {
            std::vector<std::string> all = {"--library", FIXTURE_LIBRARY};
            all.insert(all.end(), arguments.begin(), arguments.end());
            std::ostringstream out;
            const int ended = pcidiag::RunProgram(all, out, out);
            std::ofstream("output.txt") << out.str() << "exit " << ended << "\n";
            return ended == status;
        },
        user);
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// pcidiag skips discovery only when the component was restored, and decides that by the
// component's own reading of the settings and its own rule for the file: with names
// that differ in case the one the component takes, and a saved state that cannot be
// read is a failed start that keeps the file, not a restore of nothing.
TEST(HostProgram, DecidesRestoredAsTheComponentDoes)
{
    ScratchDir dir;
    const InDirectory here(dir.Path());
    ASSERT_TRUE(PcidiagEnds({"--persist", "saved.persist", "id"}, 0)) << Read("output.txt");
    const std::string saved = Read("saved.persist");
    ASSERT_FALSE(saved.empty());

    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        std::function<void()> prepare;
        int user;
        int status;
        const char* output;
    };
    const bool root = geteuid() == 0;
    const Case cases[] = {
        {"differently-cased names, the first of them saved",
         {"--settings", R"(<settings persistentFilename="saved.persist" persistentfilename="new.persist"/>)", "run",
          "fixture0", "pass"},
         [] { fs::remove("new.persist"); },
         -1,
         0,
         "fixture0 pass: passed"},
        {"a saved state the user may not read",
         {"--persist", "locked.persist", "run", "fixture0", "pass"},
         [&] {
             fs::copy_file("saved.persist", "locked.persist", fs::copy_options::overwrite_existing);
             if (root)
                 chown("locked.persist", kNobody, kNobody);
             chmod("locked.persist", 0200);
             chmod(".", 01777);
         },
         static_cast<int>(kNobody),
         2,
         "pcidiag: the component did not initialize: the persistence file locked.persist could not be read: "
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.user >= 0 && !root) {
            std::cerr << "skipped without root: " << c.label << "\n";
            continue;
        }
        c.prepare();
        EXPECT_TRUE(PcidiagEnds(c.arguments, c.status, c.user)) << Read("output.txt");
        EXPECT_NE(Read("output.txt").find(c.output), std::string::npos) << Read("output.txt");
    }
    EXPECT_EQ(Read("saved.persist"), saved);
    if (root) {
        EXPECT_EQ(Read("locked.persist"), saved);
    }
}
