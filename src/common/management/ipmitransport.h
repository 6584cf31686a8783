#pragma once
#include <cstdint>

class XmlObject;

// IPMI requests to the baseboard management controller, through the health driver's
// pass-through on the maker's management-processor systems, else through the IPMI
// driver library. No lock: they do not share the management processor's channel.

struct IpmiRequest {
    std::uint8_t netFunction = 0;
    std::uint8_t command = 0;
    const std::uint8_t* data = nullptr;
    std::uint8_t dataLength = 0;
};

struct IpmiResponse {
    static constexpr std::uint32_t kCapacity = 1024;
    std::uint8_t completionCode = 0;
    std::uint8_t data[kCapacity] = {};
    std::uint32_t dataLength = 0;
};

// True when a transport delivered an answer (whatever its completion code).
bool SendIpmiRequest(const IpmiRequest& request, IpmiResponse& response);
bool IsIpmiAvailable();
// Whether the health-driver path applies; kept for the process once computed (a PCI
// summary that cannot be had throws and leaves it to be computed again).
bool IsManagementProcessorSystem();
// Back to the state before the first question: whether this is a management-processor
// system is computed again. For tests, and a host that reloads the library.
void ResetManagementProcessorSystem();
// Whether a PCI summary lists one of the management processor's functions that carry
// IPMI through the health driver (its revision written as two hexadecimal digits and "h").
bool ListsManagementProcessor(const XmlObject& summary);
// Whether the IPMI driver's device opens; asked anew each time.
bool IsImbDriverPresent();
bool IsIpmiThroughHealthDriver();
bool SendHealthDriverIpmi(const IpmiRequest& request, IpmiResponse& response);
// Throws std::runtime_error when the driver library does not load.
bool SendImbIpmi(const IpmiRequest& request, IpmiResponse& response);
// Does nothing and answers false; nothing calls it.
bool SendIpmiRequest(const IpmiRequest& request, IpmiResponse& response, std::uint16_t, std::uint8_t);
