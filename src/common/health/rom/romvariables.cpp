#include "common/health/rom/romvariables.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/foundation/debuglog.h"
#include "common/health/healthdriverfacadeimpl.h"
#include "common/health/healthgateway.h"
#include "common/health/rom/romevrequest.h"

bool readRomEv(const char* name, void* destination, std::uint32_t* length, std::uint32_t* fullLength) {
    LogMessage("Trying EV info through health driver\n");
    if (!dvmIsHealthAvailable()) return false;
    if (length == nullptr) {
        LogMessage("pointer length is NULL, return false status\n");
        return false;
    }
    const std::uint32_t asked = *length;
    if (name == nullptr || (destination == nullptr && asked > 0)) return false;
    HealthDevice device(HealthFacadeImpl(), HealthDriverFacadeImpl::kEnvironmentDevice);
    if (!device) return false;
    try {
        std::uint32_t copied = asked, actual = asked;
        RomEvRequest request(RomEvRequest::kRead, name, &copied);
        const bool answered = device.Submit(request.data(), request.size(), &actual);
        if (asked > 0) std::memcpy(destination, request.value(), asked);
        *length = answered ? std::min(copied, asked) : asked;
        if (fullLength != nullptr) *fullLength = answered ? actual : asked;
        return answered;
    } catch (const std::bad_alloc&) {
        LogMessage("readRomEv: no room for a value of %u bytes\n", asked);
        return false;
    }
}
