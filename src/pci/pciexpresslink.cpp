/*
 * Finds a function's PCI Express capability by walking the linked list in its configuration space,
 * then reads the two link registers at fixed distances from it. The reader relies on the finder
 * and returns a zeroed result when nothing is found.
 */
#include "pci/pciexpresslink.h"

#include "common/foundation/debuglog.h"
#include "common/hwaccess/pciconfig.h"

namespace {

constexpr std::uint8_t kCapabilityPointer = 0x34;
constexpr std::uint8_t kFirstCapabilityOffset = 0x40;
constexpr std::uint8_t kPciExpressId = 0x10;
// 192 bytes after the header hold at most 48 capabilities of 4 bytes: a longer walk
// has met a loop or a function that reads all ones.
constexpr int kMaxCapabilities = 48;
constexpr std::uint8_t kLinkCapabilitiesOffset = 0x0C;
constexpr std::uint8_t kLinkStatusOffset = 0x12;

}  // namespace

std::optional<std::uint8_t> FindPciExpressCapability(std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                                     CapabilityLog log)
{
    std::uint8_t offset = dvmGetPciConfigBYTE(bus, device, function, kCapabilityPointer);
    // Offsets below 0x40 belong to the standard header, so a pointer of 0 or any other low value
    // means there is no list to walk.
    if (offset < kFirstCapabilityOffset) {
        if (log == CapabilityLog::MissingPointer)
            LogMessage("capability pointer not found\n");
        return std::nullopt;
    }
    for (int visited = 0; offset != 0 && visited < kMaxCapabilities; ++visited) {
        const std::uint8_t id = dvmGetPciConfigBYTE(bus, device, function, offset);
        if (log == CapabilityLog::Ids)
            LogMessage("  value of  CapID is %d\n", id);
        if (id == kPciExpressId)
            return offset;
        // The byte after the id holds the offset of the next capability; 0 ends the list.
        offset = dvmGetPciConfigBYTE(bus, device, function, static_cast<std::uint8_t>(offset + 1));
    }
    return std::nullopt;
}

PciExpressLink ReadPciExpressLink(std::uint8_t bus, std::uint8_t device, std::uint8_t function, CapabilityLog log)
{
    PciExpressLink link;
    const std::optional<std::uint8_t> capability = FindPciExpressCapability(bus, device, function, log);
    if (!capability)
        return link;
    link.found = true;
    // The DWORD read takes an index in DWORDs and the WORD read one in WORDs, hence the divisions:
    // a capability at 0x70 gives 0x7C / 4 = 0x1F here and 0x82 / 2 = 0x41 for the status.
    link.capabilities = dvmGetPciConfigDWORD(bus, device, function,
                                             static_cast<std::uint8_t>((*capability + kLinkCapabilitiesOffset) / 4));
    link.status =
        dvmGetPciConfigWORD(bus, device, function, static_cast<std::uint8_t>((*capability + kLinkStatusOffset) / 2));
    return link;
}
