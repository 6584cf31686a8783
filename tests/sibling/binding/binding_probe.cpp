// Runs once per sibling-library variant (see CMakeLists.txt): each test's name starts
// with the variant it needs.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "common/hwaccess/siblinglibrary.h"

namespace {

// RTLD_NOLOAD yields a handle only when the library is already in the process, so the counter read
// is that of the very copy the binding loaded. It also takes a reference, which the dlclose gives
// back. A missing counter gives -1, which no real count equals.
int CallFake(const char* function)
{
    void* library = dlopen("libkestu_dl.so", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(library, nullptr);
    auto* counter = reinterpret_cast<int (*)()>(dlsym(library, function));
    EXPECT_NE(counter, nullptr);
    const int value = counter != nullptr ? counter() : -1;
    if (library != nullptr)
        dlclose(library);
    return value;
}

TEST(SiblingBinding, no_release_TextIsKeptAndEveryCallReachesTheLibrary)
{
    // The call number in the text shows that the second request reached the library and was not
    // answered from a kept copy.
    EXPECT_EQ(dvmGetPCISummary(), "<pciSummary call=\"1\"/>");
    EXPECT_EQ(dvmGetPCISummary(), "<pciSummary call=\"2\"/>");
    EXPECT_TRUE(LoadLowLevelLibrary());
    EXPECT_EQ(dvmGetIPMISummary(), "<error>Failed to load GetIPMISummary function in kestu_dl.dll!!!</error>");
    EXPECT_EQ(dvmInitializeQvarnTranslator("en"), 0);
}

TEST(SiblingBinding, no_slot_summary_MissingEntryPointGivesItsErrorAndReleasesNothing)
{
    EXPECT_EQ(dvmGetPCISlotSummary(), "<error>Failed to load GetPCISlotSummary function in kestu_dl.dll!!!</error>");
    // The library does export the slot release function, but no text was obtained, so it must not
    // have been called.
    EXPECT_EQ(CallFake("FakeSlotReleases"), 0);
    EXPECT_EQ(dvmGetPCISummary(), "<pciSummary/>");
    EXPECT_EQ(CallFake("FakeReleases"), 1);
}

// The text is lent while it is read and released once read, also when the reader fails.
TEST(SiblingBinding, no_slot_summary_TheLentSummaryIsReleasedWhenItsReaderReturnsOrThrows)
{
    // Later counts are taken relative to this one, so summaries read earlier in the process do not
    // matter.
    const int before = CallFake("FakeReleases");
    std::string seen;
    dvmReadPCISummary([&](const char* text) {
        seen = text;
        EXPECT_EQ(CallFake("FakeReleases"), before);
    });
    EXPECT_EQ(seen, "<pciSummary/>");
    EXPECT_EQ(CallFake("FakeReleases"), before + 1);
    EXPECT_THROW(dvmReadPCISummary([](const char*) { throw std::runtime_error("does not parse"); }),
                 std::runtime_error);
    EXPECT_EQ(CallFake("FakeReleases"), before + 2);
}

TEST(SiblingBinding, MissingLibraryFailsEveryCallAndIsTriedAgain)
{
    // The second round shows that a failed load is not remembered as a success.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            dvmGetPCISummary();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            // rfind with position 0 tests the prefix only; what follows "rc=" is left open.
            EXPECT_EQ(std::string(e.what()).rfind("LoadLibrary kestu_dl.dll failed: rc=", 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(dvmInitializeQvarnTranslator("en"), std::runtime_error);
}

}  // namespace
