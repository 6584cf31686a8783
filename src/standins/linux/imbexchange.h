#pragma once
#include <cstdint>

#include "common/platform/devicechannel.h"
#include "interfaces/imbentrypoints.h"

// One request of the IPMI driver library over the kernel's IPMI device: sent to the
// system interface (the controller's channel, the request's LUN), its answer awaited up
// to the time-out, read back with the completion code first. The answer data are cut
// to the capacity `*answerLength` gives; the count stored goes back there.
std::uint32_t ExchangeImbRequest(DeviceChannel& device, const imb::Request& request, int timeoutMs,
                                 std::uint8_t* answer, int* answerLength, std::uint8_t* completionCode);
