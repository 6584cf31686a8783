/*
 * Checks what RunModes answers from its three sources: an environment lookup, the diagconfig.xml
 * file and the system registry. A table runs combinations of file text and variables through a new
 * object each. The tests after it change the file or the registry between two questions to one
 * object, which shows the answers that stay fixed and those that are read again. The last test
 * asks the exported dvm functions, which use the process's real environment and working directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

#include "common/hwaccess/runmodes.h"
#include "common/platform/systemregistry.h"

namespace {

namespace fs = std::filesystem;

const char kWinPeKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\WinPe";

// A directory of its own for each test's diagconfig.xml, and a registry put back after.
class RunModesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("pcitest-runmodes-" + std::to_string(getpid()));
        fs::create_directories(dir);
        config = (dir / "diagconfig.xml").string();
    }
    void TearDown() override
    {
        SetSystemRegistry(nullptr);
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the next question; each call replaces the whole file.
    void WriteConfig(const std::string& text) { std::ofstream(config) << text; }

    fs::path dir;
    std::string config;
};

struct Expected {
    bool corvane, diagsCd, factory, vantrel, online, surveyOnly, healthDriver;
};

struct Case {
    const char* what;
    const char* config;  // null: no file
    std::set<std::string> variables;
    Expected expected;
};

// corvane, diagsCd, factory, vantrel, online, surveyOnly, healthDriver
const Case kCases[] = {
    {"nothing at all", nullptr, {}, {false, false, false, false, true, false, true}},
    {"CORVANE set", nullptr, {"CORVANE"}, {true, false, false, false, false, false, true}},
    {"JEXADIAGS_CD set", nullptr, {"JEXADIAGS_CD"}, {false, true, false, false, false, false, true}},
    {"empty root", "<diag/>", {}, {false, false, false, false, true, false, true}},
    {"factory", "<diag><factory/></diag>", {}, {false, false, true, false, true, false, true}},
    {"vantrel, any root name", "<x><VANTREL/></x>", {}, {false, false, false, true, true, false, true}},
    {"survey in the factory",
     "<d><factory/><mode surveyOnly='1' envior='factory'/></d>",
     {},
     {false, false, true, false, true, true, true}},
    {"envior compared with case",
     "<d><factory/><mode surveyOnly='1' envior='Factory'/></d>",
     {},
     {false, false, true, false, true, false, true}},
    {"factory wins over the CD",
     "<d><factory/><mode surveyOnly='1' envior='diagscd'/></d>",
     {"JEXADIAGS_CD"},
     {false, true, true, false, false, false, true}},
    {"survey on the CD",
     "<d><mode surveyOnly='1' envior='diagscd'/></d>",
     {"JEXADIAGS_CD", "CORVANE"},
     {true, true, false, false, false, true, true}},
    {"survey under Corvane",
     "<d><mode surveyOnly='1' envior='corvane'/></d>",
     {"CORVANE"},
     {true, false, false, false, false, true, true}},
    {"survey online",
     "<d><mode surveyOnly='1' envior='online'/></d>",
     {},
     {false, false, false, false, true, true, true}},
    {"surveyOnly other than 1",
     "<d><mode surveyOnly='yes' envior='online'/></d>",
     {},
     {false, false, false, false, true, false, true}},
    {"health driver forbidden", "<d><vm healthDriver='0'/></d>", {}, {false, false, false, false, true, false, false}},
    {"only 0 forbids", "<d><vm healthDriver='no'/></d>", {}, {false, false, false, false, true, false, true}},
    {"factory not a root child", "<d><a><factory/></a></d>", {}, {false, false, false, false, true, false, true}},
};

// In the table, online is true when neither variable is set, and surveyOnly needs envior to name
// the mode in force: with factory and the CD together that is factory, so 'diagscd' does not
// match.
TEST_F(RunModesTest, AnswersOfTheSources)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The cases share one path, so a case without a file would otherwise read the file of the
        // case before it.
        fs::remove(config);
        if (c.config) {
            WriteConfig(c.config);
        }
        std::set<std::string> variables = c.variables;
        // The lookup replaces the real environment, so variables set in the shell that runs the
        // tests change nothing.
        RunModes modes(config, [variables](const char* name) { return variables.count(name) != 0; });
        const Expected& e = c.expected;
        EXPECT_EQ(modes.IsCorvane(), e.corvane);
        EXPECT_EQ(modes.IsDiagsCD(), e.diagsCd);
        EXPECT_EQ(modes.IsFactory(), e.factory);
        EXPECT_EQ(modes.IsVantrel(), e.vantrel);
        EXPECT_EQ(modes.IsOnline(), e.online);
        EXPECT_EQ(modes.IsSurveyOnly(), e.surveyOnly);
        EXPECT_EQ(modes.UseHealthDriver(), e.healthDriver);
        EXPECT_FALSE(modes.IsWinPE());
    }
}

TEST_F(RunModesTest, FileIsReadOnceAndAMissingOneIsNotLookedForAgain)
{
    RunModes missing(config);
    EXPECT_FALSE(missing.IsFactory());
    WriteConfig("<d><factory/></d>");
    EXPECT_FALSE(missing.IsFactory());

    // A new object on the same path finds the file, so the remembered answer belongs to the object
    // and not to the path.
    RunModes present(config);
    EXPECT_TRUE(present.IsFactory());
    WriteConfig("<d/>");
    EXPECT_TRUE(present.IsFactory());
}

TEST_F(RunModesTest, MalformedFileActsEmptyUntilRepaired)
{
    // Both d and mode stay open; the factory element before the break counts for nothing, as the
    // document is taken whole or not at all.
    WriteConfig("<d><factory/><mode surveyOnly='1' envior='factory'>");
    RunModes modes(config, [](const char*) { return false; });
    EXPECT_FALSE(modes.IsFactory());
    EXPECT_FALSE(modes.IsSurveyOnly());
    EXPECT_TRUE(modes.UseHealthDriver());
    // Unlike a missing file, one that fails to parse is tried again at a later question to the
    // same object.
    WriteConfig("<d><factory/><mode surveyOnly='1' envior='factory'/></d>");
    EXPECT_TRUE(modes.IsFactory());
    EXPECT_TRUE(modes.IsSurveyOnly());
}

TEST_F(RunModesTest, WinPeIsDecidedOnceFromTheRegistry)
{
    RunModes before(config);
    // This question fixes the answer, so it has to come before the registry is changed.
    EXPECT_FALSE(before.IsWinPE());
    SetSystemRegistry(std::make_shared<KeySetRegistry>(std::set<std::string>{kWinPeKey}));
    EXPECT_FALSE(before.IsWinPE());  // already decided
    RunModes after(config);
    EXPECT_TRUE(after.IsWinPE());
}

TEST_F(RunModesTest, ProcFsForcingRereadsTheFile)
{
    RunModes modes(config);
    EXPECT_FALSE(modes.UseProcFs());
    WriteConfig("<d><tc name='vosker' useProcFs='1'/></d>");
    EXPECT_TRUE(modes.UseProcFs());
    // The 1 must stand on the tc named vosker itself; another tc's 1 does not count, even when it
    // comes first.
    WriteConfig("<d><tc name='other' useProcFs='1'/><tc name='vosker' useProcFs='0'/></d>");
    EXPECT_FALSE(modes.UseProcFs());
    WriteConfig("<d><tc name='vosker' useProcFs='1'>");
    EXPECT_FALSE(modes.UseProcFs());
}

TEST_F(RunModesTest, ExportsAnswerForTheProcess)
{
    fs::path previous = fs::current_path();
    // The exports take no path and find diagconfig.xml in the working directory, so this comes
    // before the first of them is called.
    fs::current_path(dir);
    WriteConfig("<d><vm healthDriver='0'/></d>");
    SetSystemRegistry(std::make_shared<KeySetRegistry>(std::set<std::string>{kWinPeKey}));
    unsetenv("JEXADIAGS_CD");
    // An empty value still counts as set.
    setenv("CORVANE", "", 1);
    EXPECT_EQ(dvmIsCorvane(), 1);
    EXPECT_EQ(dvmIsOnline(), 0);
    // The variable is looked up at each call, so one process can answer 1 and then 0.
    unsetenv("CORVANE");
    EXPECT_EQ(dvmIsCorvane(), 0);
    EXPECT_EQ(dvmIsDiagsCD(), 0);
    EXPECT_EQ(dvmIsOnline(), 1);
    EXPECT_EQ(dvmIsFactory(), 0);
    EXPECT_EQ(dvmIsVantrel(), 0);
    EXPECT_EQ(dvmIsSurveyOnly(), 0);
    EXPECT_EQ(dvmUseHealthDriver(), 0);
    EXPECT_EQ(dvmIsWinPE(), 1);
    // Leave the directory before TearDown removes it.
    fs::current_path(previous);
}

}  // namespace
