/*
 * Sits between the hardware-access code and a simulated machine, noting what is opened and sent.
 * UseMachine installs a machine with this object as its tap; from then on opens arrive in Opened
 * and requests in Control, which lets a script or the machine answer and then stores the exchange.
 * One mutex guards the scripts and both records, and readers get copies. The two free functions
 * capture stderr to check what was logged.
 */
#include "recordedmachine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"

void RecordedMachine::UseMachine(std::shared_ptr<SimMachine> machine)
{
    // Takes the old machine down before the new one is built, so that two are not in place at
    // once.
    machine_.reset();
    machine_.emplace(std::move(machine), this);
}

void RecordedMachine::Script(const std::string& device, uint32_t code, RequestScript script)
{
    std::lock_guard<std::mutex> guard(lock_);
    // A second script for the same device and code replaces the first.
    scripts_[{device, code}] = std::move(script);
}

void RecordedMachine::ClearScripts()
{
    std::lock_guard<std::mutex> guard(lock_);
    scripts_.clear();
}

std::vector<RecordedRequest> RecordedMachine::Requests()
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

// Forgets the opens too, but leaves the scripts in place.
void RecordedMachine::ClearRequests()
{
    std::lock_guard<std::mutex> guard(lock_);
    requests_.clear();
    opens_.clear();
}

std::vector<std::string> RecordedMachine::Opens()
{
    std::lock_guard<std::mutex> guard(lock_);
    return opens_;
}

void RecordedMachine::Opened(const std::string& device)
{
    std::lock_guard<std::mutex> guard(lock_);
    opens_.push_back(device);
}

uint32_t RecordedMachine::Control(const std::string& device, DeviceChannel* machine, uint32_t code, const void* input,
                                  uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned)
{
    RecordedRequest request;
    request.device = device;
    request.code = code;
    request.outputSize = outputSize;
    if (input != nullptr) {
        auto* bytes = static_cast<const uint8_t*>(input);
        // Copied before the request is answered, so the record shows what was sent even if input
        // and output share a buffer.
        request.input.assign(bytes, bytes + inputSize);
    }
    // A copy of the script, so that it can run after the lock is released even if ClearScripts
    // empties the map meanwhile.
    RequestScript script;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = scripts_.find({device, code});
        if (found != scripts_.end())
            script = found->second;
    }
    // Answered outside the lock, so that the callers' own serialisation is what shows.
    returned = 0;
    // A script wins over the machine and works without one. With neither, the status is ENODEV.
    if (script)
        request.status = script(request, static_cast<uint8_t*>(output), returned);
    else
        request.status = machine == nullptr ? static_cast<uint32_t>(ENODEV)
                                            : machine->Control(code, input, inputSize, output, outputSize, returned);
    // Records the whole output block and not just the returned bytes, so a test can also see what
    // was left untouched.
    if (output != nullptr) {
        auto* bytes = static_cast<const uint8_t*>(output);
        request.output.assign(bytes, bytes + outputSize);
    }
    // Stored after the answer, so concurrent requests are listed in the order they finished.
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(request);
    return request.status;
}

std::string CaptureLog(const std::function<void()>& body)
{
    // The log goes to stderr, of which the test framework allows one capture at a time, so this
    // cannot be nested in ExpectRefusal. The body has to return normally for the capture to end
    // and the old setting to come back.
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
        ADD_FAILURE() << "not refused: " << caption;
    } catch (const PmrError& e) {
        EXPECT_EQ(e.caption, caption);
        // The whole message is in the caption; the second text stays empty.
        EXPECT_EQ(e.text, "");
    }
    // The debug log is off: this is the debugger's copy.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), caption);
}
