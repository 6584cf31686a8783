// Any single allocation inside an exported call may fail: the call still answers,
// never lets the failure out, and a command that cannot finish answers with the
// internal-error element. The test replaces the process's global allocator, so it
// drives the loaded library in a process of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "component/loadedcomponent.h"

namespace {

// The number of allocations still to pass before one fails; 0 when none is to fail.
std::atomic<long> allocationsToPass{0};
std::atomic<bool> allocationFailed{false};

void* Allocate(std::size_t size)
{
    if (allocationsToPass.load() > 0 && allocationsToPass.fetch_sub(1) == 1) {
        allocationFailed = true;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

namespace {

// A host callback that allocates nothing, so only the library's allocations fail.
char* QuietHost(const char*)
{
    return nullptr;
}

const char* const kSettings = "<settings component=\"fixture.so\"/>";
const char* const kInternalError = "caption=\"Zephra Diagnostics internal error\"";

// Runs call once with the n-th allocation failing, for n = 1, 2, ... until a run
// passes all its allocations; check sees each run's outcome (the failure disarmed).
// Returns the number of runs in which an allocation failed.
int WithEachAllocationFailing(const std::function<void()>& call, const std::function<void(long)>& check)
{
    int failedRuns = 0;
    for (long n = 1;; ++n) {
        allocationFailed = false;
        allocationsToPass = n;
        call();
        allocationsToPass = 0;
        if (!allocationFailed) {
            return failedRuns;
        }
        ++failedRuns;
        check(n);
    }
}

class AllocationFailure : public ::testing::Test {
protected:
    static LoadedComponent& Library()
    {
        static LoadedComponent library;
        return library;
    }
    void TearDown() override { lib.uninitialize(nullptr); }

    LoadedComponent& lib = Library();
};

TEST_F(AllocationFailure, CommandsAnswerTheInternalErrorOrTheirResult)
{
    struct Case {
        const char* command;
        const char* result;
    } cases[] = {
        {"<catalog/>", "<catResult"},
        {"<id/>", "<idResult"},
        {"<runTest device=\"fixture0\" test=\"pass\"/>", "<testResult"},
        {"<getDiagVersion/>", "<diagVersion"},
    };
    lib.initialize(kSettings);
    ASSERT_TRUE(lib.isInitialized());
    lib.RegisterCallback(&QuietHost);
    ASSERT_NE(lib.Command("<id/>").find("<idResult"), std::string::npos);
    for (const Case& c : cases) {
        const char* answer = nullptr;
        int internalErrors = 0;
        const int failedRuns = WithEachAllocationFailing(
            [&] { answer = lib.execute(c.command); },
            [&](long n) {
                ASSERT_NE(answer, nullptr) << c.command << " with allocation " << n << " failing";
                const std::string text = answer;
                lib.freeLastExecute();
                if (text.find(kInternalError) != std::string::npos) {
                    EXPECT_NE(text.find("std::bad_alloc"), std::string::npos) << text;
                    ++internalErrors;
                } else {
                    EXPECT_NE(text.find(c.result), std::string::npos)
                        << c.command << " with allocation " << n << " failing: " << text;
                }
            });
        lib.freeLastExecute();
        EXPECT_GT(failedRuns, 0) << c.command << " allocated nothing";
        EXPECT_GT(internalErrors, 0) << c.command;
        // The component is still there and answers normally.
        EXPECT_NE(lib.Command("<getDiagVersion/>").find("<diagVersion"), std::string::npos) << c.command;
    }
}

// Initialize either leaves a component or none, and the callback registration
// answers; neither throws.
TEST_F(AllocationFailure, InitializeAndSetCallbackEndCleanly)
{
    EXPECT_GT(WithEachAllocationFailing([&] { lib.initialize(kSettings); }, [&](long) {}), 0);
    ASSERT_TRUE(lib.isInitialized());
    const char* answer = nullptr;
    EXPECT_GT(WithEachAllocationFailing([&] { answer = lib.setCallback(&QuietHost); },
                                        [&](long n) {
                                            EXPECT_NE(answer, nullptr) << "allocation " << n;
                                            lib.freeLastCallback();
                                        }),
              0);
    lib.freeLastCallback();
    EXPECT_TRUE(lib.isInitialized());
}

}  // namespace
