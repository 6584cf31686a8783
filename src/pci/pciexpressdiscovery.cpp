/*
 * Turns the functions of the process-wide PCI summary into PciExpressCard devices, in factory mode
 * only. Class codes, ids and slot numbers come from the summary, while the PCI Express capability
 * is looked up in the function's configuration space. A function without a slot number is kept
 * only if it is one of a few known switches, whose slot the driver then supplies. The summary has
 * to be fetched before this runs.
 */
#include <cstdlib>
#include <memory>

#include "common/foundation/debuglog.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/makerids.h"
#include "common/hwaccess/runmodes.h"
#include "common/hwaccess/windowsosdevice.h"
#include "pci/pciexpresscard.h"
#include "pci/pciexpresslink.h"
#include "pci/pcisummary.h"
#include "pci/pcitestcomponent.h"

namespace {

constexpr std::uint8_t kBridgeClass = 0x06;

// Text without a leading number in the given base yields 0, so an empty slot number counts as slot
// 0.
unsigned long SummaryNumber(const XmlObject& function, const char* property, int base)
{
    return std::strtoul(function.GetProperty(property).c_str(), nullptr, base);
}

// The PCI Express switches whose slot the summary does not know: the health driver is
// asked for the slot of their device 0.
bool IsSlotlessSwitch(const std::string& identifiers)
{
    // The text is vendor id then device id, so "10B5" and "8516" give "10B58516"; the comparison
    // is case-sensitive.
    return identifiers == "10B58516" || identifiers == "10B58533" ||
           identifiers == FormatString("%04X3230", static_cast<unsigned>(kMakerPciVendorId));
}

}  // namespace

void PCITestComponent::PciExpressCardDiscovery()
{
    LogMessage("PCI Express card Discovery\n");
    if (!dvmIsFactory())
        return;
    ProcessPciSummary().ForEachFunction([&](const XmlObject& function) {
        const auto bus = static_cast<std::uint8_t>(SummaryNumber(function, "bus", 10));
        const auto device = static_cast<std::uint8_t>(SummaryNumber(function, "device", 10));
        auto number = static_cast<std::uint8_t>(SummaryNumber(function, "function", 10));
        const auto classCode = static_cast<std::uint8_t>(SummaryNumber(function, "classCode", 16));
        const auto subClassCode = static_cast<std::uint8_t>(SummaryNumber(function, "subClassCode", 16));
        // Returning from the visitor skips this function only; the walk goes on with the next one.
        if (classCode == kBridgeClass)
            return;
        const std::string caption = function.GetAttribute("caption");
        if (!FindPciExpressCapability(bus, device, number, CapabilityLog::MissingPointer))
            return;
        auto slot = static_cast<std::uint16_t>(SummaryNumber(function, "slotNumber", 10));
        const std::string vendorText = function.GetProperty("vendorID");
        const std::string deviceText = function.GetProperty("deviceID");
        if (slot == 0) {
            if (device != 0 || !IsSlotlessSwitch(vendorText + deviceText))
                return;
            // The driver is asked with the function's real number; only afterwards does the card
            // get function 0, so the order of these two lines matters.
            slot = dvmGetPciSlotNumber(bus, device, number);
            number = 0;
        }
        auto card = std::make_unique<PciExpressCard>(
            "PciExpressCard0", static_cast<std::uint16_t>(HexToNumber(vendorText)),
            static_cast<std::uint16_t>(HexToNumber(deviceText)), bus, device, number, slot);
        card->SetSummaryCaption(caption);
        card->SetClassCodes(classCode, subClassCode);
        // Ownership moves here, so the caption and class codes must be set before.
        InsertDevice(std::move(card));
    });
}
