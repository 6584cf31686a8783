#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/platform/devicechannel.h"
#include "interfaces/driverrequests.h"
#include "interfaces/healthrequests.h"
#include "standins/sim/simmachine.h"
#include "support/freshprocess.h"

// The one backend of the hardware-access tests. The kernel driver is opened once per
// process, so the backend stays and what answers behind it changes per test: a
// simulated machine, or a script where the exact bytes matter. Every request is
// recorded with its blocks.
struct RecordedRequest {
    std::string device;
    uint32_t code = 0;
    std::vector<uint8_t> input;
    uint32_t outputSize = 0;
    std::vector<uint8_t> output;  // what the caller got back
    uint32_t status = 0;
};

// A script answers one request: fills `output` (outputSize bytes) and returns the status.
using RequestScript = std::function<uint32_t(const RecordedRequest& request, uint8_t* output, uint32_t& returned)>;

class TestBackend : public DeviceBackend {
public:
    // Installed as the process's backend at first use.
    static TestBackend& Instance();

    std::unique_ptr<DeviceChannel> Open(const std::string& name, uint32_t& error) override;

    // Requests go to this machine's drivers (and which drivers open follows it).
    void UseMachine(std::shared_ptr<SimMachine> machine);
    // Requests with this code to this device are answered by the script instead.
    void Script(const std::string& device, uint32_t code, RequestScript script);
    void ClearScripts();

    std::vector<RecordedRequest> Requests();
    void ClearRequests();
    std::vector<std::string> Opens();

    uint32_t Forward(const std::string& device, uint32_t code, const void* input, uint32_t inputSize, void* output,
                     uint32_t outputSize, uint32_t& returned);

private:
    std::mutex lock_;
    std::shared_ptr<SimMachine> machine_;
    std::map<std::string, std::unique_ptr<DeviceChannel>> machineChannels_;
    std::map<std::pair<std::string, uint32_t>, RequestScript> scripts_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::string> opens_;
};

// A simulated machine from description text; dumps are found in tests/machines.
std::shared_ptr<SimMachine> TestMachine(const std::string& text);

// What the debug log wrote while `body` ran.
std::string CaptureLog(const std::function<void()>& body);

// Expects `access` to throw PmrError with this caption, written to the debugger too.
void ExpectRefusal(const std::function<void()>& access, const std::string& caption);

// A test on one simulated machine behind the shared backend, with no scripts left over.
class MachineTest : public ::testing::Test {
protected:
    void UseMachine(const std::string& text)
    {
        backend_.ClearScripts();
        backend_.UseMachine(TestMachine(text));
        backend_.ClearRequests();
    }
    void TearDown() override { backend_.ClearScripts(); }
    std::vector<RecordedRequest> Sent() { return backend_.Requests(); }

    TestBackend& backend_ = TestBackend::Instance();
};
