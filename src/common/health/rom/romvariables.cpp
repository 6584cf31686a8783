/*
 * Reads and writes named firmware variables over two paths, the health driver's environment device
 * and IPMI. A write combines them: SendWrite passes the value to the driver, then an IPMI
 * read-back alone decides whether it took hold. The settings helpers read one fixed variable over
 * IPMI. Failed allocations and IPMI exceptions caught here turn into a false result.
 */
#include "common/health/rom/romvariables.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "common/foundation/debuglog.h"
#include "common/health/healthdriverfacadeimpl.h"
#include "common/health/healthgateway.h"
#include "common/health/rom/romevrequest.h"
#include "common/management/ipmicontroller.h"
#include "common/management/ipmitransport.h"

namespace {

constexpr char kSettingsVariable[] = "ZWSBKT";
// Ten bytes are enough to include byte 7, which holds the flag.
constexpr std::uint32_t kSettingsAsked = 10;
constexpr std::size_t kSettingsByte = 7;
constexpr std::uint8_t kSettingsFlag = 0x80;
// The IPMI read carries the length asked in 16 bits.
constexpr std::uint32_t kLongestIpmiRead = 0xFFFF;

// Sends the value through the health driver; false when no device opened to take it.
bool SendWrite(const char* name, const void* value, std::uint32_t* length)
{
    HealthDevice device(HealthFacadeImpl(), HealthDriverFacadeImpl::kEnvironmentDevice);
    if (!device) {
        LogMessage("unable to open the health driver, EV %s not written\n", name);
        return false;
    }
    RomEvRequest request(RomEvRequest::kWrite, name, length);
    // Must precede Submit, which may change `*length` through the pointer in the request; until
    // then it still equals the size of the value area.
    std::memcpy(request.value(), value, *length);
    device.Submit(request.data(), request.size(), nullptr);  // the read-back decides
    return true;
}

}  // namespace

bool readRomEv(const char* name, void* destination, std::uint32_t* length, std::uint32_t* fullLength)
{
    LogMessage("Trying EV info through health driver\n");
    if (!dvmIsHealthAvailable())
        return false;
    if (length == nullptr) {
        LogMessage("pointer length is NULL, return false status\n");
        return false;
    }
    const std::uint32_t asked = *length;
    // A null destination is allowed when 0 bytes are asked, which lets a caller learn just the
    // full length.
    if (name == nullptr || (destination == nullptr && asked > 0))
        return false;
    HealthDevice device(HealthFacadeImpl(), HealthDriverFacadeImpl::kEnvironmentDevice);
    if (!device)
        return false;
    try {
        // The request gets a local counter, so the caller's `*length` changes only after the reply
        // has been copied.
        std::uint32_t copied = asked, actual = asked;
        RomEvRequest request(RomEvRequest::kRead, name, &copied);
        const bool answered = device.Submit(request.data(), request.size(), &actual);
        // Also done when the driver did not answer. The value area is exactly `asked` bytes long,
        // so the copy stays inside both buffers.
        if (asked > 0)
            std::memcpy(destination, request.value(), asked);
        *length = answered ? std::min(copied, asked) : asked;
        // Without an answer both lengths report the count asked. With one, `*length` is capped:
        // asked 10 and copied 20 gives 10.
        if (fullLength != nullptr)
            *fullLength = answered ? actual : asked;
        return answered;
    } catch (const std::bad_alloc&) {
        LogMessage("readRomEv: no room for a value of %u bytes\n", asked);
        return false;
    }
}

bool readRomEvIpmi(const char* name, void* destination, std::uint32_t* length, std::uint32_t* fullLength)
{
    // The controller's constructor is inside the try as well, so an exception while setting up
    // IPMI also ends as false.
    try {
        if (!IsIpmiAvailable())
            return false;
        IpmiController controller;
        return controller.ReadEv(name, destination, length, fullLength);
    } catch (const std::exception& e) {
        LogMessage("EV %s not read through IPMI: %s\n", name != nullptr ? name : "", e.what());
        return false;
    }
}

bool writeRomEv(const char* name, const void* value, std::uint32_t* length)
{
    if (length == nullptr)
        return false;
    // Kept apart because `*length` is reused by both the send and the read-back.
    const std::uint32_t written = *length;
    LogMessage("setting EV \n");
    LogMessage("About to write %s \n", name != nullptr ? name : "");
    if (written == 0 || name == nullptr || value == nullptr)
        return false;
    // The read-back buffer is allocated before the send, so running out of memory for it leaves
    // the variable unwritten.
    try {
        // One byte more than written is asked back, and the whole length is compared: a
        // longer value passes neither, even where the reply cannot carry all it asked.
        std::vector<std::uint8_t> readBack(std::size_t{written} + 1, 0);
        if (!SendWrite(name, value, length))
            return false;
        *length = std::min(written + 1, kLongestIpmiRead);
        std::uint32_t held = 0;
        if (!readRomEvIpmi(name, readBack.data(), length, &held)) {
            LogMessage(" Unable to read EV \n");
            *length = 0;
            return false;
        }
        // After writing 4 bytes, 5 are asked back: a variable of 6 bytes returns at most 5 and
        // reports 6 held, so it fails. At 65535 written the extra byte cannot be asked for, and
        // `held` alone reveals a longer value.
        if (*length != written || held != written || std::memcmp(readBack.data(), value, written) != 0) {
            LogMessage(" EV read was not the same that was written \n");
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        LogMessage("writeRomEv: no room for a value of %u bytes\n", written);
        return false;
    }
}

bool readRomSettings(std::uint8_t (&settings)[kRomSettingsArea])
{
    // Only 10 of the 16 bytes are asked for, so the remaining six stay zero.
    std::memset(settings, 0, sizeof settings);
    std::uint32_t length = kSettingsAsked;
    return readRomEvIpmi(kSettingsVariable, settings, &length);
}

bool isRomSettingsFlagClear()
{
    if (!dvmIsHealthAvailable())
        return false;
    std::uint8_t settings[kRomSettingsArea];
    if (!readRomSettings(settings))
        return true;
    // Byte 7 equal to 0x80 gives false, 0x7F gives true.
    return (settings[kSettingsByte] & kSettingsFlag) == 0;
}
