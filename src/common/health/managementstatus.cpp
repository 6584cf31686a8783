/*
 * Answers questions about the server from two sources. The I/O base, firmware version and
 * generation come from a management processor object built anew for each call, with 0 standing for
 * none found. Device status, state and the identification light come from a 64-byte sensor record
 * extension, which ReadSdrExtension fetches through the health driver and the callers pick apart
 * by fixed byte offsets. A device known only by name is first turned into a record id through the
 * IPMI summary.
 */
#include "common/health/managementstatus.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "common/foundation/debuglog.h"
#include "common/foundation/xmlobject.h"
#include "common/health/healthdataqueries.h"
#include "common/hwaccess/runmodes.h"
#include "common/hwaccess/siblinglibrary.h"
#include "common/management/ipmitransport.h"
#include "common/management/tavrincontroller.h"
#include "common/management/tavrininterface.h"
#include "common/system/sysconf.h"

namespace {

// Where the extension reply holds what the queries read.
constexpr std::size_t kStatusByte = 42, kFeatureByte = 47, kStateByte = 11, kFlagByte = 12;
// The present bit is tested in both the status and the feature byte of a power supply, the lit bit
// in the status byte of an indicator.
constexpr std::uint8_t kFlagBit = 0x80, kPresentBit = 0x01, kLitBit = 0x04;

bool ReadSdrExtension(std::uint16_t recordId, std::uint8_t (&reply)[kSdrExtensionSize])
{
    const std::uint8_t request[] = {2, static_cast<std::uint8_t>(recordId), 0};
    // Taken by reference, the array keeps its size, so sizeof is 64 here and not that of a
    // pointer. Clearing it leaves defined bytes when the driver does not answer.
    std::memset(reply, 0, sizeof reply);
    return dvmGetSdrExtension(request, sizeof request, reply, sizeof reply);
}

// Hands a freshly probed interface to `use`; a probe that throws counts as no
// management processor.
template <typename Use>
void WithInterface(Use use)
{
    // The callback runs inside the try as well, so a getter that throws is handled like a failed
    // probe. Callers set their results to 0 beforehand, since the callback may not run.
    try {
        const TavrinInterface mp;
        use(mp);
    } catch (const std::exception& e) {
        LogMessage("management processor probe failed: %s\n", e.what());
    } catch (...) {
        LogMessage("management processor probe failed\n");
    }
}

// The record id the summary gives the device, or -1. An id that is not a number in 16
// bits names no record.
long RecordIdOf(const XmlObject& summary, const std::string& device)
{
    for (const XmlObject* property : summary.ChildrenNamed("property")) {
        if (property->GetAttribute("value", "") != device)
            continue;
        const std::string text = property->GetAttribute("recordId", "");
        char* end = nullptr;
        // strtol reports overflow through errno but does not reset it on success, so an old error
        // would otherwise reject a good id.
        errno = 0;
        long id = std::strtol(text.c_str(), &end, 10);
        // Text without leading digits leaves `end` at the start and gives -1, as does "70000",
        // which exceeds 0xFFFF. Id 0 is valid, which is why failure is negative. The first
        // property matching the device decides; later ones are not tried.
        if (errno != 0 || end == text.c_str() || id < 0 || id > 0xFFFF)
            return -1;
        return id;
    }
    return -1;
}

}  // namespace

bool dvmGetBmuIoBase(std::uint16_t& base)
{
    // Cleared first, so a lookup that throws falls through to the last line with 0 and returns
    // false.
    base = 0;
    try {
        std::unique_ptr<TavrinController> controller = std::make_unique<TavrinController>(XmlObject());
        base = controller->GetIOBase();
    } catch (const std::exception& e) {
        LogMessage("dvmGetBmuIoBase: %s\n", e.what());
    } catch (...) {
        LogMessage("dvmGetBmuIoBase: the management processor could not be looked up\n");
    }
    return base != 0;
}

void dvmGetBmuFirmwareVersion(std::uint32_t& major, std::uint32_t& minor)
{
    major = minor = 0;
    WithInterface([&](const TavrinInterface& mp) {
        major = mp.GetFirmwareMajor();
        minor = mp.GetFirmwareMinor();
    });
}

std::uint32_t dvmGetBmuGeneration()
{
    std::uint32_t generation = 0;
    WithInterface([&](const TavrinInterface& mp) { generation = mp.GetHardwareGeneration(); });
    return generation;
}

bool dvmIsBmuGeneration2OrLater()
{
    // Without a management processor the generation is 0, so this is false, just as for generation
    // 1.
    return dvmGetBmuGeneration() > 1;
}

bool dvmGetSdrDeviceStatus(std::uint16_t recordId, std::uint32_t kind)
{
    std::uint8_t reply[kSdrExtensionSize];
    // The record is read before `kind` is looked at, so an unsupported kind still costs a driver
    // request.
    if (!ReadSdrExtension(recordId, reply))
        return false;
    if (kind == kSdrPowerSupply) {
        LogMessage("Ps->bPowerSupplyStatus is %x \n", reply[kStatusByte]);
        LogMessage("Ps->bFeature1 is %x \n", reply[kFeatureByte]);
        // Both bytes must have bit 0 set: status 0x05 with feature 0x01 is true, status 0x05 with
        // feature 0x02 is false.
        return (reply[kStatusByte] & kPresentBit) != 0 && (reply[kFeatureByte] & kPresentBit) != 0;
    }
    if (kind >= kSdrIndicatorFirst && kind <= kSdrIndicatorLast) {
        LogMessage("Led->bLEDStatus is %x \n", reply[kStatusByte]);
        // Kinds 5 to 7 share this test of bit 2: 0x05 is lit, 0x03 is not.
        return (reply[kStatusByte] & kLitBit) != 0;
    }
    return false;
}

bool dvmGetSdrDeviceState(std::uint16_t recordId, std::uint8_t& state, std::uint8_t& flag)
{
    state = flag = 0;
    std::uint8_t reply[kSdrExtensionSize];
    if (!ReadSdrExtension(recordId, reply))
        return false;
    state = reply[kStateByte];
    // The flag keeps its place in the byte, so it is 0x80 or 0, not 1 or 0: 0x93 gives 0x80. Test
    // it against zero.
    flag = reply[kFlagByte] & kFlagBit;
    return true;
}

namespace {

// Whether an IPMI path exists; one whose answer cannot be had (no PCI summary) does not.
bool IpmiExists()
{
    try {
        return IsIpmiAvailable();
    } catch (const std::exception& e) {
        LogMessage("IPMI availability unknown: %s\n", e.what());
        return false;
    }
}

}  // namespace

bool dvmIsUidLedOn(std::uint16_t recordId)
{
    // Any of these conditions ends the query before a sensor record is read, so false can also
    // mean that this light was not asked about.
    if (dvmDoesUIDDeviceExist() || dvmIsFactory() || !IpmiExists())
        return false;
    return dvmGetSdrDeviceStatus(recordId, kSdrIndicatorFirst);
}

bool dvmGetIpmiDeviceSdrExtension(const std::string& device, std::uint8_t (&destination)[kSdrExtensionSize])
{
    LogMessage("In dvmGetIpmiDeviceSdrExtension(), calling dvmGetIPMISummary()\n");
    long recordId = -1;
    try {
        recordId = RecordIdOf(XmlObject(dvmGetIPMISummary()), device);
    } catch (const std::exception& e) {
        LogMessage("dvmGetIpmiDeviceSdrExtension: the IPMI summary cannot be read: %s\n", e.what());
        return false;
    }
    // Checked before the cast below, which would turn -1 into record 65535.
    if (recordId < 0)
        return false;
    // Read into a local buffer because ReadSdrExtension clears its target first; this way the
    // caller's array stays untouched on every failure.
    std::uint8_t reply[kSdrExtensionSize];
    if (!ReadSdrExtension(static_cast<std::uint16_t>(recordId), reply))
        return false;
    std::memcpy(destination, reply, sizeof reply);
    return true;
}
