/*
 * Routes device opens and requests to the simulated machine in place, past an optional tap. A
 * guard swaps in machine, tap and backend; the backend wraps the channels it opens, and the
 * wrapper picks at each request the channel that answers. They share one locked state, which holds
 * the tap and the kernel driver's channel. Guards must end in the reverse order of their making,
 * since each puts back what it found.
 */
#include "support/testmachine.h"

#include <cerrno>
#include <mutex>
#include <utility>

#include "interfaces/driverrequests.h"
#include "standins/devicebackends.h"
#include "standins/sim/processmachine.h"
#include "testpaths.h"

namespace {

// When kernelOpened is true and kernel is null, the open was tried and failed; it is not tried
// again before the next Place or a new open through the backend.
struct InPlace {
    std::mutex lock;
    RequestTap* tap = nullptr;
    bool kernelOpened = false;
    std::shared_ptr<DeviceChannel> kernel;  // the kernel driver of the machine in place
};

InPlace& State()
{
    static InPlace state;
    return state;
}

RequestTap* Tap()
{
    // The lock covers only the read of the pointer, so a tap runs unlocked and can open devices
    // itself, although the mutex is not recursive.
    std::lock_guard<std::mutex> guard(State().lock);
    return State().tap;
}

// Puts `machine` and `tap` in place and answers the machine replaced; the kernel driver
// opens afresh on the next request.
std::shared_ptr<SimMachine> Place(std::shared_ptr<SimMachine> machine, RequestTap* tap, RequestTap*& previousTap)
{
    InPlace& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    previousTap = std::exchange(state.tap, tap);
    state.kernelOpened = false;
    state.kernel.reset();
    return ReplaceProcessMachine(std::move(machine));
}

std::shared_ptr<DeviceChannel> KernelDriverInPlace()
{
    InPlace& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.kernelOpened) {
        state.kernelOpened = true;
        uint32_t error = 0;
        if (std::shared_ptr<SimMachine> machine = ShareProcessMachine(nullptr))
            state.kernel = SimDeviceBackend(machine).Open(kKernelDriverDevice, error);
    }
    // The copy keeps the channel alive for a running request even if Place resets the shared one
    // meanwhile.
    return state.kernel;
}

class TestMachineChannel : public DeviceChannel {
public:
    // Without `opened`, the kernel driver of the machine in place at each request.
    TestMachineChannel(std::string device, std::shared_ptr<SimMachine> machine, std::shared_ptr<DeviceChannel> opened)
        : device_(std::move(device)), machine_(std::move(machine)), opened_(std::move(opened))
    {}

    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override
    {
        const std::shared_ptr<DeviceChannel> channel = opened_ ? opened_ : KernelDriverInPlace();
        returned = 0;
        if (RequestTap* tap = Tap())
            return tap->Control(device_, channel.get(), code, input, inputSize, output, outputSize, returned);
        if (!channel)
            return ENODEV;
        return channel->Control(code, input, inputSize, output, outputSize, returned);
    }

private:
    std::string device_;
    std::shared_ptr<SimMachine> machine_;
    std::shared_ptr<DeviceChannel> opened_;
};

class TestMachineBackend : public DeviceBackend {
public:
    std::unique_ptr<DeviceChannel> Open(const std::string& name, uint32_t& error) override
    {
        // The tap is told before the machine is asked, so it also hears of opens that fail.
        if (RequestTap* tap = Tap())
            tap->Opened(name);
        const std::shared_ptr<SimMachine> machine = ShareProcessMachine(nullptr);
        // This error stands when no machine is in place.
        error = ENOENT;
        std::unique_ptr<DeviceChannel> channel = machine ? SimDeviceBackend(machine).Open(name, error) : nullptr;
        if (!channel)
            return nullptr;
        if (name != kKernelDriverDevice)
            return std::make_unique<TestMachineChannel>(name, machine, std::move(channel));
        // The channel goes into the shared state and the wrapper gets none, so a wrapper kept
        // after this guard follows the next machine instead of holding on to this one.
        InPlace& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        state.kernelOpened = true;
        state.kernel = std::move(channel);
        return std::make_unique<TestMachineChannel>(name, nullptr, nullptr);
    }
};

}  // namespace

ScopedMachine::ScopedMachine(std::shared_ptr<SimMachine> machine, RequestTap* tap)
    : machine_(std::move(machine)), previousMachine_(Place(machine_, tap, previousTap_)),
      previousBackend_(SetDeviceBackend(std::make_shared<TestMachineBackend>()))
{}

ScopedMachine::~ScopedMachine()
{
    SetDeviceBackend(std::move(previousBackend_));
    // Place hands back the tap it removes, here this guard's own, which needs no keeping.
    RequestTap* replaced = nullptr;
    Place(std::move(previousMachine_), previousTap_, replaced);
}

std::string TestMachinesDir()
{
    return TestSourceDir() + "/tests/machines";
}

std::shared_ptr<SimMachine> DescribedMachine(const std::string& text, const std::string& directory)
{
    return ParseMachineDescription("test.machine", text, directory);
}
