#include "simprocessor.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "common/foundation/systime.h"
#include "common/platform/devicechannel.h"
#include "common/platform/waitclock.h"
#include "interfaces/driverrequests.h"
#include "standins/devicebackends.h"
#include "standins/sim/processmachine.h"
#include "standins/sim/simdevicemodel.h"
#include "support/buildlibraries.h"
#include "support/firstusestate.h"
#include "support/forwardedchannel.h"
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

// The process keeps the first machine offered, so the libraries of the process all see one
// machine whose devices open on the machine of the test running.
std::shared_ptr<SimMachine>& TestMachine()
{
    static std::shared_ptr<SimMachine> machine;
    return machine;
}

// The kernel driver opens once per process: each of its requests goes to the machine of
// the test running.
class KernelDriverOfTestMachine : public DeviceChannel {
public:
    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override
    {
        returned = 0;
        uint32_t error = ENODEV;
        const std::shared_ptr<SimMachine> machine = TestMachine();
        std::unique_ptr<DeviceChannel> channel =
            machine ? SimDeviceBackend(machine).Open(kKernelDriverDevice, error) : nullptr;
        if (!channel)
            return error;
        return channel->Control(code, input, inputSize, output, outputSize, returned);
    }
};

class TestMachineModel : public SimDeviceModel {
public:
    void ParseLine(const DescriptionLine&) override {}
    std::unique_ptr<DeviceChannel> Open(SimMachine&, const std::string& name) override
    {
        const std::shared_ptr<SimMachine> machine = TestMachine();
        if (!machine)
            return nullptr;
        if (name == kKernelDriverDevice)
            return std::make_unique<KernelDriverOfTestMachine>();
        uint32_t error = 0;
        std::unique_ptr<DeviceChannel> channel = SimDeviceBackend(machine).Open(name, error);
        if (!channel)
            return nullptr;
        return std::make_unique<ForwardedChannel>(machine, std::move(channel));
    }
};

std::shared_ptr<SimMachine> ProcessMachine()
{
    static const std::shared_ptr<SimMachine> machine = [] {
        auto made = std::make_shared<SimMachine>();
        // Every device, the drivers' too, is the test machine's.
        made->kernelDriverPresent = false;
        made->health.present = false;
        made->models.push_back(std::make_unique<TestMachineModel>());
        return made;
    }();
    return machine;
}

// What a test replaced, put back when it ends: the next test finds no machine and the
// sleeps and clock the process had.
struct Replaced {
    bool sleeps = false;
    SleepFunction sleep = nullptr;
    WaitClock* clock = nullptr;
};

Replaced& ReplacedByTest()
{
    static Replaced replaced;
    return replaced;
}

class RestoreAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { firstUse_.emplace(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        firstUse_.reset();
        TestMachine() = nullptr;
        ProcessMachine()->functions.clear();
        ProcessMachine()->ipmiDevices.clear();
        Replaced& replaced = ReplacedByTest();
        if (replaced.sleeps) {
            SetSleepFunction(replaced.sleep);
            SetWaitClock(replaced.clock);
        }
        replaced = Replaced{};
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
    SleepFunction sleep = SetSleepFunction(&CountingSleep);
    WaitClock* previous = SetWaitClock(clock);
    Replaced& replaced = ReplacedByTest();
    if (!replaced.sleeps)
        replaced = Replaced{true, sleep, previous};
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
    TestMachine() = sim.machine;
    // What the sibling library reads of the process's machine is the test machine's.
    ProcessMachine()->functions = sim.machine->functions;
    ProcessMachine()->ipmiDevices = sim.machine->ipmiDevices;
    EXPECT_EQ(ShareProcessMachine(ProcessMachine()), ProcessMachine()) << "another machine was offered first";
    SetDeviceBackend(std::make_shared<SimDeviceBackend>(ProcessMachine()));
    for (auto& model : sim.machine->models)
        if (auto* processor = dynamic_cast<ManagementProcessorModel*>(model.get()))
            sim.model = processor;
    return sim;
}
