// The IPMI driver library: each request opens the driver's device (kImbDevice) on the
// process's machine, the kernel's IPMI device on a real one, and closes it again. A
// machine without an IPMI interface fails the request at once.
#include <cstdint>
#include <memory>

#include "common/platform/devicechannel.h"
#include "interfaces/imbentrypoints.h"
#include "standins/linux/imbexchange.h"

extern "C" __attribute__((visibility("default"))) std::uint32_t SendTimedImbpRequest(
    const imb::Request* request, int timeoutMs, std::uint8_t* answer, int* answerLength, std::uint8_t* completionCode)
{
    if (request == nullptr)
        return imb::kInvalid;
    std::uint32_t error = 0;
    std::unique_ptr<DeviceChannel> device = OpenDevice(kImbDevice, error);
    if (!device)
        return imb::kNoDevice;
    return ExchangeImbRequest(*device, *request, timeoutMs, answer, answerLength, completionCode);
}
