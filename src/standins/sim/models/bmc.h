#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standins/sim/simdevicemodel.h"
#include "standins/sim/simhealthstate.h"

// The server's baseboard management controller as a device model of the simulated
// machine: IPMI requests answered from a table by network function and command, the
// maker's ROM-variable read and indicator commands, and faults. The IPMI driver's
// device (kImbDevice, which opens as the kernel's IPMI device would) and the simulated
// health driver's pass-through both ask it. ROM variables are the machine's own, so
// what a health-driver write changes, the controller reads.
class BmcModel : public SimDeviceModel {
public:
    struct Answer {
        std::uint8_t netFunction = 0;
        std::uint8_t completionCode = 0;
        std::vector<std::uint8_t> data;
    };
    struct Request {
        std::uint8_t netFunction = 0;
        std::uint8_t command = 0;
        std::vector<std::uint8_t> data;
    };

    void ParseLine(const DescriptionLine& line) override;
    void Attach(SimMachine& machine) override;
    std::unique_ptr<DeviceChannel> Open(SimMachine& machine, const std::string& name) override;

    // The answer to one request, with the machine's lock held; none when the
    // controller stays silent.
    std::optional<Answer> Ask(SimMachine& machine, std::uint8_t netFunction, std::uint8_t command,
                              const std::uint8_t* data, std::size_t length);

    // For tests: the requests received (the latest 1000) and an indicator's setting
    // (none before a request set it).
    const std::deque<Request>& Requests() const { return requests_; }
    std::optional<std::uint8_t> Indicator(std::uint8_t type) const;

private:
    using Key = std::pair<std::uint8_t, std::uint8_t>;  // network function, command
    struct Busy {
        std::uint32_t remaining = 0;
        std::uint8_t code = 0;
    };
    struct Listed {
        std::uint8_t completionCode = 0;
        std::vector<std::uint8_t> data;
    };

    Answer Compute(SimMachine& machine, std::uint8_t netFunction, std::uint8_t command, const std::uint8_t* data,
                   std::size_t length);
    Answer RomVariable(SimMachine& machine, const std::uint8_t* data, std::size_t length) const;
    Answer SetIndicator(const std::uint8_t* data, std::size_t length);
    void Record(std::uint8_t netFunction, std::uint8_t command, const std::uint8_t* data, std::size_t length);

    bool imbPresent_ = true;
    std::map<Key, std::deque<Listed>> answers_;  // successive answers; the last one stays
    std::map<Key, Busy> busy_;
    std::map<Key, std::uint8_t> wrongNetFunction_;
    std::map<Key, std::size_t> shortData_;
    std::set<Key> silent_;
    SimHealthDriver::RomVariables romVariables_;       // the block's, until attached
    std::map<std::uint8_t, std::uint8_t> indicators_;  // LED type -> setting
    std::map<std::uint8_t, std::uint8_t> stuck_;       // LED type -> the setting it keeps
    std::deque<Request> requests_;
};
