#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/platform/devicechannel.h"
#include "interfaces/driverrequests.h"
#include "interfaces/healthrequests.h"
#include "standins/sim/simmachine.h"
#include "support/freshprocess.h"
#include "support/testmachine.h"

// A request sent to the machine of a hardware-access test, with its blocks.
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

// A simulated machine in place while the object lives, or a script where the exact
// bytes matter; every device opened and every request sent is recorded.
class RecordedMachine : public RequestTap {
public:
    // Requests go to this machine's drivers (and which drivers open follows it).
    void UseMachine(std::shared_ptr<SimMachine> machine);
    // Requests with this code to this device are answered by the script instead.
    void Script(const std::string& device, uint32_t code, RequestScript script);
    void ClearScripts();

    std::vector<RecordedRequest> Requests();
    void ClearRequests();
    std::vector<std::string> Opens();

    void Opened(const std::string& device) override;
    uint32_t Control(const std::string& device, DeviceChannel* machine, uint32_t code, const void* input,
                     uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned) override;

private:
    std::mutex lock_;
    std::map<std::pair<std::string, uint32_t>, RequestScript> scripts_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::string> opens_;
    std::optional<ScopedMachine> machine_;  // last: it goes first, while the records stay
};

// What the debug log wrote while `body` ran.
std::string CaptureLog(const std::function<void()>& body);

// Expects `access` to throw PmrError with this caption, written to the debugger too.
void ExpectRefusal(const std::function<void()>& access, const std::string& caption);

// A test on one simulated machine, its requests recorded.
class MachineTest : public ::testing::Test {
protected:
    void UseMachine(const std::string& text)
    {
        backend_.ClearScripts();
        backend_.UseMachine(DescribedMachine(text));
        backend_.ClearRequests();
    }
    std::vector<RecordedRequest> Sent() { return backend_.Requests(); }

    RecordedMachine backend_;
};
