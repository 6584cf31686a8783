#pragma once
// A device opened on a test's machine, which it keeps alive while a library of the
// process still holds the device after the test has moved on to another machine.
#include <memory>
#include <utility>

#include "common/platform/devicechannel.h"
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
