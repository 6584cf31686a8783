/*
 * Checks how Windows-style library names turn into shared objects, and how functions are bound
 * from a loaded module. The two name tests are pure string tables. The others load a fixture
 * library built beside the core, bind functions from it by name and free it, and cover the failure
 * results: a null pointer, false, or an exception carrying an error code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "common/platform/dynamiclibrary.h"

namespace {

using Answer = int();

// Gives a pointer a non-null start, so a later null check proves that the failed bind cleared it.
int PlatformFixtureAnswerStandIn()
{
    return -1;
}

TEST(DynamicLibrary, NamesMapToLinuxFiles)
{
    // A .dll ending in either case is swapped for .so, backslashes become slashes, and "lib" goes
    // before the last path component only. With nothing before ".dll" the name stays as it is.
    struct Case {
        const char* given;
        const char* file;
    } cases[] = {
        {"kestu_dl.dll", "libkestu_dl.so"},
        {"ZuqDrvrQuorvel.DLL", "libZuqDrvrQuorvel.so"},
        {"sub\\dir\\tkrci.dll", "sub/dir/libtkrci.so"},
        {"libplain.so", "libplain.so"},
        {".dll", ".dll"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sharedObjectName(c.given), c.file) << c.given;
    }
}

TEST(DynamicLibrary, ModuleBaseNameCutsDirectoryAndDll)
{
    // The cut is at the first lower-case ".dll", wherever it stands: "a.dll.bak" gives "a", while
    // "UPPER.DLL" is kept whole.
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {
        {"C:\\diags\\pcitest.dll", "pcitest"},
        {"/opt/diags/pcitest.dll", "pcitest"},
        {"pcitest", "pcitest"},
        {"a.dll.bak", "a"},
        {"UPPER.DLL", "UPPER.DLL"},
        {"dir\\", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(moduleBaseName(c.path), c.base) << c.path;
    }
}

TEST(DynamicLibrary, LoadsFromOwnDirectoryAndBindsByName)
{
    ModuleHandle module = loadLibraryOrThrow("platformfixture.dll");
    ASSERT_NE(module, nullptr);

    Answer* answer = nullptr;
    ASSERT_TRUE(bindLibraryFunction(module, answer, "PlatformFixtureAnswer"));
    EXPECT_EQ(answer(), 42);

    Answer* missing = &PlatformFixtureAnswerStandIn;
    EXPECT_FALSE(bindLibraryFunction(module, missing, "NoSuchFunction"));
    EXPECT_EQ(missing, nullptr);

    EXPECT_TRUE(freeLibrary(module));
}

TEST(DynamicLibrary, NamesOf250CharactersAreNotLookedUp)
{
    ModuleHandle module = loadLibraryOrThrow("platformfixture.dll");
    Answer* function = nullptr;
    // 249 is the longest name still looked up; one character more fails even for an exported
    // function.
    ASSERT_TRUE(bindLibraryFunction(module, function, std::string(249, 'f').c_str()));
    EXPECT_EQ(function(), 249);
    // The library does export this one.
    EXPECT_FALSE(bindLibraryFunction(module, function, std::string(250, 'g').c_str()));
    EXPECT_EQ(function, nullptr);
    EXPECT_EQ(getProcAddressChecked(nullptr, "PlatformFixtureAnswer"), nullptr);
    freeLibrary(module);
}

TEST(DynamicLibrary, MissingLibraryThrowsWithCode)
{
    try {
        loadLibraryOrThrow("nosuchlibrary.dll");
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        std::string text = error.what();
        const std::string head = "LoadLibrary nosuchlibrary.dll failed: rc=";
        ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
        std::string code = text.substr(head.size());
        ASSERT_FALSE(code.empty());
        EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << text;
        EXPECT_NE(code, "0");
    }
    EXPECT_FALSE(freeLibrary(nullptr));
}

TEST(DynamicLibrary, CurrentDirectoryIsNotSearched)
{
    // A copy of the fixture under another name in the current directory only.
    namespace fs = std::filesystem;
    fs::path own = fs::path(PCITEST_BINARY_DIR) / "lib";  // beside the core
    fs::path dir = fs::temp_directory_path() / ("pcitest-dl-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Overwriting copes with a directory left behind by an earlier process with the same id.
    fs::copy_file(own / "libplatformfixture.so", dir / "libplanted.so", fs::copy_options::overwrite_existing);
    fs::path previous = fs::current_path();
    fs::current_path(dir);
    EXPECT_THROW(loadLibraryOrThrow("planted.dll"), std::runtime_error);
    // The working directory belongs to the whole process, so it is put back before the directory
    // is removed.
    fs::current_path(previous);
    fs::remove_all(dir);
}

}  // namespace
