#include "simprocessor.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "common/foundation/systime.h"
#include "common/platform/waitclock.h"
#include "support/buildlibraries.h"
#include "support/firstusestate.h"
#include "support/scopedsetting.h"
#include "support/testmachine.h"
#include "testpaths.h"

namespace {

std::atomic<std::uint64_t> g_slept{0};

void CountingSleep(std::int16_t ms)
{
    if (ms > 0)
        g_slept += static_cast<std::uint64_t>(ms);
}

// Real time plus the pauses asked for, which pass at once (a real millisecond each, so
// a wait for another test process's semaphore still yields).
class CountingClock : public WaitClock {
public:
    std::uint64_t NowMs() override
    {
        using namespace std::chrono;
        return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) +
               g_slept;
    }
    void Pause(std::uint32_t ms) override
    {
        g_slept += ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// What the running test put in place, put back when it ends, a failing test's too: the
// next test finds the machine, sleeps and clock the process had.
struct PutInPlace {
    std::optional<ScopedSetting<&SetSleepFunction, SleepFunction>> sleeps;
    std::optional<ScopedSetting<&SetWaitClock, WaitClock*>> clock;
    std::optional<ScopedMachine> machine;
};

PutInPlace& ByTest()
{
    static PutInPlace placed;
    return placed;
}

class RestoreAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { firstUse_.emplace(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        firstUse_.reset();
        PutInPlace& placed = ByTest();
        placed.machine.reset();
        placed.clock.reset();
        placed.sleeps.reset();
    }

    std::optional<FirstUseState> firstUse_;
};

const bool g_restoring = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreAfterEachTest);
    return true;
}();

}  // namespace

void CountSleeps()
{
    // Never destroyed: code that runs at exit may still ask the clock.
    static CountingClock* const clock = new CountingClock;
    g_slept = 0;
    PutInPlace& placed = ByTest();
    if (!placed.sleeps) {
        placed.sleeps.emplace(&CountingSleep);
        placed.clock.emplace(clock);
    }
}

std::uint64_t SleptMs()
{
    return g_slept;
}

std::string TkrciPath()
{
    return std::string(PCITEST_BINARY_DIR) + "/lib/libtkrci.so";
}

void LoadBuiltLibraries()
{
    // Loaded by path, it answers every later load by name ("tkrci.dll").
    LoadFromBuild({"lib/libtkrci.so"});
}

SimProcessor UseMachine(const std::string& description)
{
    CountSleeps();
    LoadBuiltLibraries();
    SimProcessor sim;
    const std::string fixtures = TestSourceDir() + "/tests/management/fixtures";
    sim.machine = ParseMachineDescription(fixtures + "/test.machine", description, fixtures);
    std::optional<ScopedMachine>& placed = ByTest().machine;
    placed.reset();
    placed.emplace(sim.machine);
    sim.model = sim.machine->FindModel<ManagementProcessorModel>();
    return sim;
}
