/*
 * Routes the device requests of the tests through one process-wide backend that records them and
 * decides per request who answers. Open hands out a channel that knows only its device name; its
 * Control comes back into Forward, which takes a matching script first, then the simulated
 * machine's channel, and otherwise answers ENODEV. A channel opened once therefore keeps working
 * when UseMachine or Script changes what stands behind it. The helpers at the end build machines
 * from text and check what is written to stderr.
 */
#include "testbackend.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "standins/devicebackends.h"
#include "testpaths.h"

namespace {

// Keeps a name instead of the machine's own channel, so it outlives a change of machine. The
// reference stays valid because Instance never deletes the backend.
class ForwardingChannel : public DeviceChannel {
public:
    ForwardingChannel(TestBackend& backend, std::string device) : backend_(backend), device_(std::move(device)) {}
    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override
    {
        return backend_.Forward(device_, code, input, inputSize, output, outputSize, returned);
    }

private:
    TestBackend& backend_;
    std::string device_;
};

}  // namespace

TestBackend& TestBackend::Instance()
{
    // The deleter does nothing and the object is never freed, so a channel still held by a static
    // object at process exit can call Forward.
    static TestBackend* backend = [] {
        auto* b = new TestBackend;
        SetDeviceBackend(std::shared_ptr<DeviceBackend>(b, [](DeviceBackend*) {}));
        return b;
    }();
    return *backend;
}

std::unique_ptr<DeviceChannel> TestBackend::Open(const std::string& name, uint32_t& error)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Noted before the check, so refused opens are listed too.
    opens_.push_back(name);
    // A script alone does not make a device open: the machine must have the driver.
    bool present = machine_ && ((name == kKernelDriverDevice && machine_->kernelDriverPresent) ||
                                (name == kHealthDriverDevice && machine_->health.present));
    if (!present) {
        error = ENOENT;
        return nullptr;
    }
    return std::make_unique<ForwardingChannel>(*this, name);
}

// Call this between requests only: Forward uses the old machine's channel by raw pointer after it
// has released the lock.
void TestBackend::UseMachine(std::shared_ptr<SimMachine> machine)
{
    std::lock_guard<std::mutex> guard(lock_);
    machine_ = std::move(machine);
    machineChannels_.clear();
    SimDeviceBackend sim(machine_);
    for (const char* name : {kKernelDriverDevice, kHealthDriverDevice}) {
        uint32_t error = 0;
        // A driver the machine lacks gets no entry, and Forward then answers ENODEV for it.
        if (auto channel = sim.Open(name, error))
            machineChannels_[name] = std::move(channel);
    }
}

void TestBackend::Script(const std::string& device, uint32_t code, RequestScript script)
{
    std::lock_guard<std::mutex> guard(lock_);
    scripts_[{device, code}] = std::move(script);
}

void TestBackend::ClearScripts()
{
    std::lock_guard<std::mutex> guard(lock_);
    scripts_.clear();
}

std::vector<RecordedRequest> TestBackend::Requests()
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

void TestBackend::ClearRequests()
{
    std::lock_guard<std::mutex> guard(lock_);
    requests_.clear();
    opens_.clear();
}

std::vector<std::string> TestBackend::Opens()
{
    std::lock_guard<std::mutex> guard(lock_);
    return opens_;
}

uint32_t TestBackend::Forward(const std::string& device, uint32_t code, const void* input, uint32_t inputSize,
                              void* output, uint32_t outputSize, uint32_t& returned)
{
    RecordedRequest request;
    request.device = device;
    request.code = code;
    request.outputSize = outputSize;
    // Copied before the answer, so the record keeps the bytes sent even if the output goes to the
    // same buffer.
    if (input != nullptr) {
        auto* bytes = static_cast<const uint8_t*>(input);
        request.input.assign(bytes, bytes + inputSize);
    }
    // A copy, so ClearScripts can drop the stored script while this one runs.
    RequestScript script;
    DeviceChannel* channel = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = scripts_.find({device, code});
        if (found != scripts_.end())
            script = found->second;
        auto open = machineChannels_.find(device);
        if (open != machineChannels_.end())
            channel = open->second.get();
    }
    // Answered outside the lock, so that the callers' own serialisation is what shows.
    returned = 0;
    if (script)
        request.status = script(request, static_cast<uint8_t*>(output), returned);
    else
        request.status = channel == nullptr ? static_cast<uint32_t>(ENODEV)
                                            : channel->Control(code, input, inputSize, output, outputSize, returned);
    // The whole output block is kept, not just the `returned` bytes, so a test can also see what
    // the answer left untouched.
    if (output != nullptr) {
        auto* bytes = static_cast<const uint8_t*>(output);
        request.output.assign(bytes, bytes + outputSize);
    }
    // Recorded after the answer: overlapping requests are listed in the order they finished.
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(request);
    return request.status;
}

std::shared_ptr<SimMachine> TestMachine(const std::string& text)
{
    return ParseMachineDescription("test.machine", text, TestSourceDir() + "/tests/machines");
}

std::string CaptureLog(const std::function<void()>& body)
{
    bool was = ExchangeDebugEnabled(1);
    ::testing::internal::CaptureStderr();
    body();
    std::string text = ::testing::internal::GetCapturedStderr();
    SetDebugEnabled(was);
    return text;
}

void ExpectRefusal(const std::function<void()>& access, const std::string& caption)
{
    ::testing::internal::CaptureStderr();
    try {
        access();
        // This failure does not end the function, so the capture is still closed below.
        ADD_FAILURE() << "not refused: " << caption;
    } catch (const PmrError& e) {
        EXPECT_EQ(e.caption, caption);
        EXPECT_EQ(e.text, "");
    }
    // The debug log is off: this is the debugger's copy.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), caption);
}
