/*
 * Saves the leading configuration dwords of the card in a hot-plug slot, writes them back on
 * request and describes the slot in XML. DoID drives the first half: outside a catalog it calls
 * Initialize, which fills savedConfig from the card, then describes the slot from its data file
 * entry and, in factory mode, attaches the tests. RestoreConfig writes savedConfig back, so it
 * needs an earlier Initialize or a loaded stream to have filled it. Both directions first ask
 * CardToSave, which turns away an empty slot and a card that was not located.
 */
#include "pci/hotplugslotdevice.h"

#include <stdexcept>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/pciconfig.h"
#include "common/hwaccess/runmodes.h"
#include "common/testframework/copyinplace.h"
#include "pci/hotplugaccess.h"
#include "pci/hotplugdatafile.h"
#include "pci/hotplugslottests.h"
#include "pci/restorepciconfig.h"

PCITEST_REGISTER_CLASS(hotplugslotdevice)

namespace {

constexpr std::uint32_t kEmptySlot = 0xC00;
// Conventional configuration space: the dword indices a saved configuration can reach.
constexpr std::uint64_t kMaxConfigDwords = 64;

}  // namespace

// The vector starts at full length because Initialize reads as many dwords as it already holds; an
// empty one would save nothing.
hotplugslotdevice::hotplugslotdevice() : savedConfig(kSavedConfigDwords, 0) {}

hotplugslotdevice::hotplugslotdevice(const std::string& name)
    : HotPlugController(name), savedConfig(kSavedConfigDwords, 0)
{}

void hotplugslotdevice::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    Device::Serialize(stream, storing, version);
    // This order is the stream layout for both loading and storing. savedConfigCount has to be
    // read before the check below compares it with the vector's length.
    StreamFields(stream, storing, slotIndex, physicalSlot, slotRegisterOffset, commandRegisterOffset,
                 commandStatusRegisterOffset, slotStatus, reservedWord, bus, device, function, savedConfigCount);
    std::uint64_t count = savedConfig.size();
    StreamField(stream, storing, count);
    // Both numbers come from the stream when loading: 32 and 32 pass, 32 and 40 differ and fail,
    // 65 and 65 agree but exceed the limit. Checking before the resize keeps a corrupt length from
    // sizing the vector.
    if (!storing) {
        // A longer configuration would be written beyond the card's configuration space.
        if (count != savedConfigCount || count > kMaxConfigDwords)
            throw std::runtime_error("Corrupt object stream: a saved configuration of " + std::to_string(count) +
                                     " dwords");
        savedConfig.assign(static_cast<std::size_t>(count), 0);
    }
    for (std::uint32_t& dword : savedConfig)
        StreamField(stream, storing, dword);
}

void hotplugslotdevice::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

bool hotplugslotdevice::CardToSave(const char* operation) const
{
    // Both bits must be set for the slot to count as empty: 0xC00 does, 0x400 alone does not. An
    // empty slot is an ordinary case and returns without a log line.
    if ((slotStatus & kEmptySlot) == kEmptySlot)
        return false;
    if (CardLocated())
        return true;
    // Without the card's address the saved bytes would be the host bridge's.
    LogMessage("hotplug: %s: no function of the PCI summary is in physical slot %u; nothing saved or restored.\n",
               operation, physicalSlot);
    return false;
}

void hotplugslotdevice::Initialize()
{
    if (!CardToSave("HotplugPCISlot:initialize"))
        return;
    LogMessage("hotplug: HotplugPCISlot:initialize  slotinstalled = %8lx\n", static_cast<unsigned long>(slotStatus));
    // The last argument is a dword index, not a byte offset. The vector holds 32 dwords, or at
    // most 64 after loading, so the cast to 8 bits loses nothing.
    for (std::size_t i = 0; i < savedConfig.size(); ++i)
        savedConfig[i] = dvmGetPciConfigDWORD(bus, device, function, static_cast<std::uint8_t>(i));
    LogMessage("hotplug: HotplugPCISlot:initialize  config save copmplete\n");
}

void hotplugslotdevice::RestoreConfig()
{
    if (!CardToSave("RestoreConfig"))
        return;
    // Reached after loading a stream whose two counts are both 0, which Serialize accepts.
    if (savedConfig.empty()) {
        LogMessage("Sorry, no pci configuration data was saved!\n");
        return;
    }
    for (std::size_t i = 0; i < savedConfig.size(); ++i)
        udvmSetPciConfigDWORD(bus, device, function, static_cast<std::uint8_t>(i), savedConfig[i]);
}

void hotplugslotdevice::DoID(XmlObject& element, bool catalog)
{
    // A catalog entry describes the kind of device, so the card is read only for a real listing.
    if (!catalog)
        Initialize();
    element.SetAttribute("category", HotplugCategory());
    if (catalog) {
        element.SetAttribute("caption", Translate("PCI Hotplug Slot"));
        element.SetAttribute("description", Translate("PCI Hotplug Slot"));
    } else {
        DescribeFromFile(element);
    }
    if (!dvmIsFactory())
        return;
    AddTestWithXml(new PCIHotplugLEDTest(this), element);
    AddTestWithXml(new PCIHotplugSlotPowerTest(this), element);
    AddTestWithXml(new RestorePciConfig(this), element);
}

void hotplugslotdevice::DescribeFromFile(XmlObject& element)
{
    // Caption, description and structures are set only inside the callback; this function adds
    // nothing else to element.
    WithHotplugEntry(HotplugSlotEntryName(static_cast<int>(slotIndex)),
                     [&](const XmlObject& entry) { DescribeFromEntry(entry, element); });
}

void hotplugslotdevice::DescribeFromEntry(const XmlObject& entry, XmlObject& element)
{
    const std::string physical = HotplugEntryText(entry, "physicalNumber");
    SetCaption(FormatString("%s %s", Translate("Physical Slot").c_str(), physical.c_str()));
    SetDescription(FormatString("%s %s", Translate("PCI Hotplug Slot").c_str(), physical.c_str()));
    element.SetAttribute("caption", GetCaption());
    element.SetAttribute("description", GetDescription());
    element.AddChild(HotplugStructure(
        "HOTPLUGPCISLOT", Translate("PCI Hotplug Controller") + " " + HotplugEntryText(entry, "controllerNumber")));
    // The state comes from the file's hexadecimal text, not from slotStatus: "C00" reads as empty,
    // "800" as in use.
    const bool empty = (HotplugAccess::ParseHex(HotplugEntryText(entry, "slotInUse")) & kEmptySlot) == kEmptySlot;
    element.AddChild(HotplugStructure("slotInstallStatus",
                                      Translate("Slot Use Status") + " = " + Translate(empty ? "Empty" : "In Use")));
}
