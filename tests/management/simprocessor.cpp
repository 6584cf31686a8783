#include "simprocessor.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "common/foundation/systime.h"
#include "common/platform/devicechannel.h"
#include "common/platform/waitclock.h"
#include "standins/devicebackends.h"
#include "standins/machinehub.h"
#include "testpaths.h"
#include "support/buildlibraries.h"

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

}  // namespace

void CountSleeps()
{
    // Never destroyed: code that runs at exit may still ask the clock.
    static CountingClock* const clock = new CountingClock;
    g_slept = 0;
    SetSleepFunction(&CountingSleep);
    SetWaitClock(clock);
}

std::uint64_t SleptMs() { return g_slept; }

std::string TkrciPath() { return std::string(PCITEST_BINARY_DIR) + "/lib/libtkrci.so"; }

void LoadBuiltLibraries()
{
    // Loaded by path, they answer every later load by name ("tkrci.dll").
    LoadFromBuild({"lib/libsimmachinehub.so", "lib/libtkrci.so"});
}

SimProcessor UseMachine(const std::string& description)
{
    CountSleeps();
    LoadBuiltLibraries();
    SimProcessor sim;
    const std::string fixtures = TestSourceDir() + "/tests/management/fixtures";
    sim.machine = ParseMachineDescription(fixtures + "/test.machine", description, fixtures);
    // Every test is a process of its own: the machine offered must be the one held.
    EXPECT_EQ(ShareProcessMachine(sim.machine), sim.machine) << "another machine was offered first";
    SetDeviceBackend(std::make_shared<SimDeviceBackend>(sim.machine));
    for (auto& model : sim.machine->models)
        if (auto* processor = dynamic_cast<ManagementProcessorModel*>(model.get()))
            sim.model = processor;
    return sim;
}
