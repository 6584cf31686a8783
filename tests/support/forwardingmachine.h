#pragma once
// The hub keeps the first machine offered and each library keeps the machine the hub
// answered it, so a process whose tests each use a machine of their own offers this one:
// its devices open on the machine `target` answers at each open, kept alive while a
// library holds the device.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "common/platform/devicechannel.h"
#include "standins/devicebackends.h"
#include "standins/sim/simdevicemodel.h"
#include "standins/sim/simmachine.h"

class ForwardedChannel : public DeviceChannel {
public:
    ForwardedChannel(std::shared_ptr<SimMachine> machine, std::unique_ptr<DeviceChannel> channel)
        : machine_(std::move(machine)), channel_(std::move(channel))
    {}

    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override
    {
        return channel_->Control(code, input, inputSize, output, outputSize, returned);
    }

private:
    std::shared_ptr<SimMachine> machine_;
    std::unique_ptr<DeviceChannel> channel_;
};

class ForwardingModel : public SimDeviceModel {
public:
    using Target = std::function<std::shared_ptr<SimMachine>()>;
    explicit ForwardingModel(Target target) : target_(std::move(target)) {}

    void ParseLine(const DescriptionLine&) override {}
    std::unique_ptr<DeviceChannel> Open(SimMachine&, const std::string& name) override
    {
        std::shared_ptr<SimMachine> machine = target_();
        if (!machine)
            return nullptr;
        uint32_t error = 0;
        std::unique_ptr<DeviceChannel> channel = SimDeviceBackend(machine).Open(name, error);
        if (!channel)
            return nullptr;
        return std::make_unique<ForwardedChannel>(std::move(machine), std::move(channel));
    }

private:
    Target target_;
};

// Every device, the drivers' too, is the target's.
inline std::shared_ptr<SimMachine> MakeForwardingMachine(ForwardingModel::Target target)
{
    auto made = std::make_shared<SimMachine>();
    made->kernelDriverPresent = false;
    made->health.present = false;
    made->models.push_back(std::make_unique<ForwardingModel>(std::move(target)));
    return made;
}
