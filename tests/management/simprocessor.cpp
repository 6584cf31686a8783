#include "simprocessor.h"

#include <atomic>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "common/foundation/systime.h"
#include "common/platform/devicechannel.h"
#include "standins/devicebackends.h"
#include "standins/machinehub.h"
#include "testpaths.h"

namespace {

std::atomic<std::uint64_t> g_slept{0};

void CountingSleep(std::int16_t ms)
{
    if (ms > 0)
        g_slept += static_cast<std::uint64_t>(ms);
}

}  // namespace

void CountSleeps()
{
    g_slept = 0;
    SetSleepFunction(&CountingSleep);
}

std::uint64_t SleptMs() { return g_slept; }

std::string TkrciPath() { return std::string(PCITEST_BINARY_DIR) + "/lib/libtkrci.so"; }

void LoadBuiltLibraries()
{
    // Loaded by path, they answer every later load by name ("tkrci.dll").
    for (const char* name : {"/lib/libsimmachinehub.so", "/lib/libtkrci.so"})
        ASSERT_NE(dlopen((std::string(PCITEST_BINARY_DIR) + name).c_str(), RTLD_NOW), nullptr) << dlerror();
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
