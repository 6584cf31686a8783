#include "machineswitch.h"

#include "interfaces/driverrequests.h"
#include "support/forwardedchannel.h"

namespace {

class SwitchingChannel : public DeviceChannel {
public:
    explicit SwitchingChannel(std::string name) : name_(std::move(name)) {}

    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override
    {
        uint32_t error = 0;
        std::unique_ptr<DeviceChannel> channel = SimDeviceBackend(CurrentTestMachine()).Open(name_, error);
        if (!channel) {
            returned = 0;
            return error;
        }
        return channel->Control(code, input, inputSize, output, outputSize, returned);
    }

private:
    std::string name_;
};

}  // namespace

std::shared_ptr<SimMachine>& CurrentTestMachine()
{
    static std::shared_ptr<SimMachine> machine = std::make_shared<SimMachine>();
    return machine;
}

std::unique_ptr<DeviceChannel> MachineSwitchBackend::Open(const std::string& name, uint32_t& error)
{
    // The kernel driver opens when the first machine has it; later machines are asked per
    // request. Every other device stays on the machine it opened on, which it keeps alive
    // while a library holds it.
    const std::shared_ptr<SimMachine> machine = CurrentTestMachine();
    std::unique_ptr<DeviceChannel> probe = SimDeviceBackend(machine).Open(name, error);
    if (!probe)
        return nullptr;
    if (name != kKernelDriverDevice)
        return std::make_unique<ForwardedChannel>(machine, std::move(probe));
    return std::make_unique<SwitchingChannel>(name);
}
