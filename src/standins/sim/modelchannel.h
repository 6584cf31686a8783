#pragma once
#include <cstdint>
#include <mutex>

#include "common/platform/devicechannel.h"
#include "standins/sim/simmachine.h"

// A device a model offers by name: each control request is one call of the model's
// `Call`, under the machine's lock.
template <class Model>
class ModelChannel : public DeviceChannel {
public:
    ModelChannel(SimMachine& machine, Model& model) : machine_(machine), model_(model) {}

    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override
    {
        std::lock_guard<std::recursive_mutex> guard(machine_.lock());
        return model_.Call(machine_, code, static_cast<const std::uint8_t*>(input), input ? inputSize : 0,
                           static_cast<std::uint8_t*>(output), output ? outputSize : 0, returned);
    }

private:
    SimMachine& machine_;
    Model& model_;
};
