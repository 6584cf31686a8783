#pragma once
#include <memory>

#include "common/platform/devicechannel.h"
#include "standins/linux/hardwareaccess.h"

// Answers the kernel hardware-access driver's requests from a machine. The driver sees
// PCI domain 0 only: its blocks carry no domain.
class KernelDriverChannel : public DeviceChannel {
public:
    explicit KernelDriverChannel(std::shared_ptr<HardwareAccess> machine);
    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override;

private:
    std::shared_ptr<HardwareAccess> machine_;
};
