#pragma once
#include <cstdint>
#include <memory>

#include "common/platform/devicechannel.h"

// The kernel's IPMI device behind the driver library's device. Requests are the
// kernel's own ioctl codes with its argument block: in `input` for a send, in `output`
// for a receive (the kernel reads the buffers it points to and writes the block back).
// One code of our own waits for an answer.

// Input: the time-out in milliseconds (u32). Answers 0 when a message is waiting,
// ETIMEDOUT when none came in time.
inline constexpr uint32_t kIpmiWaitCode = 0xFFFF0001;

class LinuxIpmiChannel : public DeviceChannel {
public:
    // The first of /dev/ipmi0, /dev/ipmi/0, /dev/ipmidev/0 that opens; null with the
    // error of the last when none does.
    static std::unique_ptr<DeviceChannel> Open(uint32_t& error);
    explicit LinuxIpmiChannel(int fd);
    ~LinuxIpmiChannel() override;
    LinuxIpmiChannel(const LinuxIpmiChannel&) = delete;
    LinuxIpmiChannel& operator=(const LinuxIpmiChannel&) = delete;

    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override;

private:
    int fd_;
};
