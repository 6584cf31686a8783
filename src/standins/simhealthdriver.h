#pragma once
#include <memory>

#include "common/platform/devicechannel.h"
#include "standins/simmachine.h"

// The health driver of a simulated machine: its version, port accesses, physical
// reads and slot numbers. Requests it does not know are refused with EOPNOTSUPP.
class SimHealthDriverChannel : public DeviceChannel {
public:
    explicit SimHealthDriverChannel(std::shared_ptr<SimMachine> machine);
    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output,
                     uint32_t outputSize, uint32_t& returned) override;

private:
    uint32_t Version(void* output, uint32_t outputSize, uint32_t& returned);
    uint32_t PortRecord(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                        uint32_t& returned);
    uint32_t ReadPhysical(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned);
    uint32_t Slot(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned);

    std::shared_ptr<SimMachine> machine_;
};
