/*
 * Checks the version texts and how the write directory is chosen from an environment variable. The
 * directory cases share a fixture that makes a temporary directory and removes it afterwards,
 * along with the variable, which would otherwise stay set for the whole process.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/testframework/testcomponent.h"

namespace {

TEST(Version, LineAndTextCarryTheReleaseVersion)
{
    EXPECT_EQ(VersionLine(), std::string("<diagVersion>") + PCITEST_VERSION + " (x86_64)</diagVersion>");
    EXPECT_EQ(VersionText(), std::string("JexadiagsVersion ") + PCITEST_VERSION + " (x86_64)");
}

class WriteDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process number and test name keep the directory separate when several test programs or
        // cases run at the same time.
        dir_ =
            std::filesystem::temp_directory_path() / ("writedir-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        unsetenv("JEXADIAGSWRITEDIR");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(WriteDirectory, ComesFromTheEnvironmentWhenTheDirectoryExists)
{
    const std::string dir = dir_.string();
    const struct {
        std::string value;
        std::string expected;
    } cases[] = {
        {dir, dir},
        {dir + "/", dir},         // one trailing separator is dropped
        {dir + "/missing", "."},  // a missing directory is not used
        {dir + "/missing/", "."},
        {"", "."},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        // The final 1 overwrites the value of the previous row; with 0 the first row's value would
        // stay.
        setenv("JEXADIAGSWRITEDIR", c.value.c_str(), 1);
        EXPECT_EQ(ReadWriteDirectory(), c.expected) << c.value;
    }
    unsetenv("JEXADIAGSWRITEDIR");
    EXPECT_EQ(ReadWriteDirectory(), ".");

    // A plain file is not a directory.
    const std::string file = (dir_ / "file").string();
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    setenv("JEXADIAGSWRITEDIR", file.c_str(), 1);
    EXPECT_EQ(ReadWriteDirectory(), ".");
}

TEST_F(WriteDirectory, IsDecidedOnceForTheProcess)
{
    // The value itself is not checked, as it depends on the environment at the first call in this
    // process; only a change after it would be wrong.
    const std::string first = GetWriteDirectory();
    setenv("JEXADIAGSWRITEDIR", dir_.c_str(), 1);
    EXPECT_EQ(GetWriteDirectory(), first);
}

}  // namespace
