// The hot-plug discoveries of the component: the controllers found in configuration
// space, written to the hot-plug data file, and the slot devices made from that file.
#include "pci/hotplugdiscovery.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/foundation/debuglog.h"
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/physicalmemory.h"
#include "common/hwaccess/runmodes.h"
#include "common/testframework/intparse.h"
#include "pci/hotplugaccess.h"
#include "pci/hotplugcontroller.h"
#include "pci/hotplugdatafile.h"
#include "pci/hotplugslotdevice.h"
#include "pci/pcisummary.h"
#include "pci/pcitestcomponent.h"
#include "pci/shpcregisters.h"

namespace {

// Both bits together mean an empty slot, so a test must compare the masked value with the whole
// constant; one bit alone still counts as occupied.
constexpr std::uint32_t kEmptySlot = 0xC00;
constexpr std::uint32_t kNumbersGoUp = 1u << 29;

std::string Hex(std::uint32_t value)
{
    return FormatString("%x", value);
}

XmlObject CountEntry(const char* name, const char* caption, int count)
{
    XmlObject entry = HotplugStructure(name, caption);
    entry.AddProperty("number", "Number", std::to_string(count));
    return entry;
}

// The fields of a controller's Slot Configuration register that the file records.
struct SlotConfiguration {
    // For example, 20050004h gives 4 slots and first physical number 5; bit 29 is set, so the
    // numbers rise and down is false.
    explicit SlotConfiguration(std::uint32_t value)
        : slots(value & 0xF), firstPhysical((value >> 16) & 0xFF), down((value & kNumbersGoUp) == 0)
    {}
    std::uint32_t slots;
    std::uint32_t firstPhysical;
    bool down;
};

XmlObject ControllerEntry(int controller, std::uint32_t base, const SlotConfiguration& configuration)
{
    XmlObject entry = HotplugStructure(HotplugControllerEntryName(controller),
                                       FormatString("%s %d", Translate("PCI Hotplug Controller").c_str(), controller));
    entry.AddProperty("type", "Type", std::string("PXH"));
    entry.AddProperty("number", "Number", std::to_string(controller));
    entry.AddProperty("shpcBar", "Base Address", Hex(base));
    // A controller that reports no slots is still recorded, with its type, number and base
    // address, but without the three properties that describe slots.
    if (configuration.slots > 0) {
        entry.AddProperty("slotsImplemented", "Number of slots implemented", std::to_string(configuration.slots));
        entry.AddProperty("physicalSlotNumber", "First physical slot number",
                          std::to_string(configuration.firstPhysical));
        entry.AddProperty("slotNumbering", "Direction of slot numbering", std::string(configuration.down ? "1" : "0"));
    }
    return entry;
}

// Two numberings meet here: slot runs from 1 across all controllers and names the entry, while
// position runs from 0 within one controller and selects the register. The addresses are stored as
// absolute physical addresses in hexadecimal, which SlotDevice reads back with ParseHex.
XmlObject SlotEntry(int slot, int controller, std::uint32_t base, std::uint32_t position,
                    const SlotConfiguration& configuration)
{
    XmlObject entry = HotplugStructure(HotplugSlotEntryName(slot),
                                       FormatString("%s %d", Translate("PCI Hotplug Slot").c_str(), slot));
    // With first number 5 and position 2 this gives 3 when counting down and 7 when counting up.
    // The cast keeps the result in eight bits, so counting down past 0 wraps: 0 minus 1 is stored
    // as 255.
    const auto physical = static_cast<std::uint8_t>(configuration.down ? configuration.firstPhysical - position
                                                                       : configuration.firstPhysical + position);
    const std::uint32_t slotRegister = base + ShpcSlotRegister(position);
    entry.AddProperty("logicalNumber", "Logical Slot Number", std::to_string(position));
    entry.AddProperty("physicalNumber", "Physical Slot Number", std::to_string(physical));
    entry.AddProperty("controllerNumber", "Controller Number", std::to_string(controller));
    LogMessage("slot register pointer= %x\n", slotRegister);
    entry.AddProperty("slotRegisterOffset", "Slot Register Offset", Hex(slotRegister));
    // The status is a snapshot taken during this scan. The slot discovery later decides from the
    // stored value, not from a new register read, whether a card is in the slot.
    const std::uint32_t status = dvmGetPhysicalDWORD(slotRegister);
    LogMessage("slot status = %x\n", status);
    // The value is padded with blanks to eight characters. ParseHex counts a blank as the digit 0,
    // so a status of C12h, written with five leading blanks, reads back as C12h.
    entry.AddProperty("slotInUse", "Slot In Use Status", FormatString("%8lx", static_cast<unsigned long>(status)));
    LogMessage("command register pointer= %x\n", base + kShpcControllerCommand);
    LogMessage("command status register pointer= %x\n", base + kShpcCommandStatus);
    entry.AddProperty("commandRegisterOffset", "Command Register Offset", Hex(base + kShpcControllerCommand));
    entry.AddProperty("commandStatusRegisterOffset", "Command Status Register Offset", Hex(base + kShpcCommandStatus));
    return entry;
}

// Whether the controller's registers are used; logs why not when they cannot be reached.
bool Accepted(const ShpcControllerFunction& controller)
{
    // Just the case beyond 32-bit addresses is logged here; a controller refused for another
    // reason gives false without a message.
    const ShpcBarUse use = ClassifyShpcBar(controller);
    if (use == ShpcBarUse::Above4G)
        LogMessage(
            "hotplug: controller [bus %x, device %x] has its registers at %x%08x, beyond 32-bit physical "
            "addresses; skipped.\n",
            controller.bus, controller.device, controller.barHigh, ShpcRegisterBase(controller));
    return use == ShpcBarUse::Accepted;
}

// The summary's functions by the physical slot they are in, in summary order: gathered
// in one walk of the summary at the first slot that asks, not in a walk per slot.
class SlotCards {
public:
    struct Card {
        std::uint8_t bus;
        std::uint8_t device;
        std::uint8_t function;
    };
    const std::vector<Card>& In(std::int32_t physicalSlot)
    {
        // The optional tells "not gathered yet" from "gathered, but empty", so a summary without
        // any matching function is also walked just once.
        if (!bySlot_) {
            bySlot_.emplace();
            ProcessPciSummary().ForEachFunction([this](const XmlObject& child) {
                if (child.GetName() != "structure" || child.GetAttribute("name") != "pciDevice")
                    return;
                (*bySlot_)[AtoiSaturated(child.GetProperty("slotNumber"))].push_back(
                    {static_cast<std::uint8_t>(AtoiSaturated(child.GetProperty("bus"))),
                     static_cast<std::uint8_t>(AtoiSaturated(child.GetProperty("device"))),
                     static_cast<std::uint8_t>(AtoiSaturated(child.GetProperty("function")))});
            });
        }
        // A static empty list lets the function return a reference for a slot without cards too.
        // The lists in the map stay unchanged after the first gathering, so a returned reference
        // holds as long as this object lives.
        static const std::vector<Card> none;
        const auto found = bySlot_->find(physicalSlot);
        return found == bySlot_->end() ? none : found->second;
    }

private:
    std::optional<std::unordered_map<std::int32_t, std::vector<Card>>> bySlot_;
};

// The bus, device and function of the last summary function in the physical slot;
// false when there is none. The summary numbers a function in no slot 0, so physical
// slot 0 has no card to be found.
bool FindCardInSlot(SlotCards& cards, std::uint32_t physicalSlot, hotplugslotdevice& slot)
{
    if (physicalSlot == 0)
        return false;
    const std::vector<SlotCards::Card>& found = cards.In(static_cast<std::int32_t>(physicalSlot));
    // Each pass overwrites the address set before it: with functions 0 and 1 listed in that order,
    // the device ends up with function 1, and both are logged.
    for (const SlotCards::Card& card : found) {
        LogMessage("hotplug: HotplugPCISlotDiscovery()  bus = %x device = %x function = %x\n", card.bus, card.device,
                   card.function);
        slot.SetBus(card.bus);
        slot.SetDevice(card.device);
        slot.SetFunction(card.function);
    }
    return !found.empty();
}

// Builds the device for slot s from its file entry. Each property is optional: a missing one skips
// its setter, and the device keeps the value it was constructed with.
std::unique_ptr<hotplugslotdevice> SlotDevice(int s, const XmlObject& entry, SlotCards& cards)
{
    auto slot = std::make_unique<hotplugslotdevice>("HOTPLUGPCISLOT");
    slot->SetSlotIndex(static_cast<std::uint32_t>(s));
    if (const std::optional<std::string> physical = HotplugEntryValue(entry, "physicalNumber")) {
        slot->SetPhysicalSlot(static_cast<std::uint32_t>(AtoiSaturated(*physical)));
        LogMessage("hotplug: HotplugPCISlotDiscovery()  physical slot = %d.\n",
                   static_cast<int>(slot->GetPhysicalSlot()));
    }
    if (const std::optional<std::string> address = HotplugEntryValue(entry, "slotRegisterOffset"))
        slot->SetSlotRegisterOffset(HotplugAccess::ParseHex(*address));
    if (const std::optional<std::string> address = HotplugEntryValue(entry, "commandRegisterOffset"))
        slot->SetCommandRegisterOffset(HotplugAccess::ParseHex(*address));
    if (const std::optional<std::string> address = HotplugEntryValue(entry, "commandStatusRegisterOffset"))
        slot->SetCommandStatusRegisterOffset(HotplugAccess::ParseHex(*address));
    const std::optional<std::string> inUse = HotplugEntryValue(entry, "slotInUse");
    // Without a recorded status it is unknown whether the slot is occupied, so no card is searched
    // for.
    if (!inUse)
        return slot;
    slot->SetSlotStatus(HotplugAccess::ParseHex(*inUse));
    LogMessage("hotplug: HotplugPCISlotDiscovery()  slot status = %8lx.\n",
               static_cast<unsigned long>(slot->GetSlotStatus()));
    // The order of the two conditions matters: FindCardInSlot also sets the bus, device and
    // function, and it runs just for a slot that is not empty. A status of 800h masks to 800h, not
    // C00h, so its card is looked up; C00h skips both the search and the message.
    if ((slot->GetSlotStatus() & kEmptySlot) != kEmptySlot && !FindCardInSlot(cards, slot->GetPhysicalSlot(), *slot))
        LogMessage("hotplug: HotplugPCISlotDiscovery()  no function of the PCI summary is in physical slot %d.\n",
                   static_cast<int>(slot->GetPhysicalSlot()));
    return slot;
}

}  // namespace

// Scans for controllers, inserts one device for all of them and writes the data file with an entry
// per controller and slot. HotplugPCISlotDiscovery takes its slots from that file, so this has to
// run first for it to see the current hardware.
void PCITestComponent::HotplugPCIDiscovery()
{
    // When dvmIsFactory() is false nothing is scanned, no device is inserted and the data file
    // stays as it was.
    if (!dvmIsFactory())
        return;
    LogMessage("hotplug: HotplugPCIDiscovery().\n");
    XmlObject root = HotplugStructure("pciHotplugControllers", Translate("PCI Hotplug Controllers"));
    root.SetAttribute("techDetail", "1");
    int controllers = 0;
    int slots = 0;
    std::vector<std::uint32_t> bases;
    for (const ShpcControllerFunction& controller : ScanShpcControllers()) {
        LogMessage(controller.id == kPxhId ? "FOUND PXH hotplug controller [bus %x, device %x]!\n"
                                           : "FOUND PXH2 hotplug controller [bus %x, device %x]!\n",
                   controller.bus, controller.device);
        LogMessage("first controller BAR = %x\n", controller.bar);
        // Skipping comes before the count, so a refused controller uses up no number and the
        // entries in the file are numbered without gaps.
        if (!Accepted(controller))
            continue;
        ++controllers;
        LogMessage("adding hotplug controller device #%d\n", controllers);
        // The first accepted controller brings in the device that stands for all of them; later
        // ones just add entries to the file.
        if (controllers == 1) {
            InsertDevice(std::make_unique<HotPlugController>("HotplugController"));
            LogMessage("hotplug controller device inserted \n");
        }
        const std::uint32_t base = ShpcRegisterBase(controller);
        bases.push_back(base);
        LogMessage("slot configuration register pointer= %x\n", base + kShpcSlotConfiguration);
        const std::uint32_t value = dvmGetPhysicalDWORD(base + kShpcSlotConfiguration);
        LogMessage("slot configuration register = %x\n", value);
        const SlotConfiguration configuration(value);
        root.AddChild(ControllerEntry(controllers, base, configuration));
        // slots keeps counting across controllers while position restarts at 0: a controller with
        // 2 slots followed by one with 3 gives entries 1 to 5, the second controller's first slot
        // being entry 3 at position 0.
        for (std::uint32_t position = 0; position < configuration.slots; ++position)
            root.AddChild(SlotEntry(++slots, controllers, base, position, configuration));
    }
    // The bases of all accepted controllers are handed over together, as an empty list when there
    // are none. The vector is moved from, so it must not be read after this.
    RememberShpcRegisterBases(std::move(bases));
    root.AddChild(CountEntry("numberOfControllers", "Number of PCI Hotplug Controllers", controllers));
    // With no slots the count entry is left out, and GetSlotCount reports 0 for a file without it.
    if (slots > 0)
        root.AddChild(CountEntry("numberOfSlots", "Number of PCI Hotplug Slots", slots));
    if (!root.Save(HotplugDataFilePath()))
        LogMessage("hotplug: %s could not be written.\n", HotplugDataFilePath().c_str());
}

void PCITestComponent::HotplugPCISlotDiscovery()
{
    if (!dvmIsFactory())
        return;
    HotplugAccess access;
    const std::int32_t count = access.GetSlotCount();
    LogMessage("hotplug: HotplugPCISlotDiscovery()  total slots = %d.\n", count);
    XmlObject root;
    // The count comes from a load of its own inside GetSlotCount; a count of 0 ends the discovery
    // before the file is loaded a second time.
    if (count == 0 || !LoadHotplugDataFile(root)) {
        LogMessage("hotplug: pcihotplug.xml not found\n");
        return;
    }
    // The index points into root, so root is declared first and must stay unmodified until the
    // loop is done.
    const HotplugEntries entries(root);
    SlotCards cards;
    // Find cannot return null here: HotplugSlotNumbers lists just numbers whose exact entry name
    // exists on a "structure" child of the same root. Gaps in the numbering are simply passed
    // over, and entries above the count get no device.
    for (const std::int32_t s : HotplugSlotNumbers(root))
        if (s <= count)
            InsertDevice(SlotDevice(s, *entries.Find(HotplugSlotEntryName(s)), cards));
}

// Adds one summary element to the given element, with a child per slot captioned by its controller
// and physical slot number. All of it comes from the data file; the slots' registers are not read.
void AppendHotplugSlotSummary(XmlObject& element)
{
    HotplugAccess access;
    const std::int32_t count = access.GetSlotCount();
    const std::int32_t first = access.GetFirstSlot();
    LogMessage("Detected %d PCI hotplug Slots; first slot = %d \n", count, first);
    XmlObject summary = HotplugStructure("HOTPLUGPCISLOT", Translate("PCI Hotplug Slots"));
    XmlObject root;
    // If the file does not load, element gets no summary at all; a file that loads but lists no
    // slots still gives an empty one.
    if (!LoadHotplugDataFile(root))
        return;
    const HotplugEntries entries(root);
    for (const std::int32_t s : HotplugSlotNumbers(root)) {
        // The upper bound is exclusive: with first slot 1 and a count of 4, entries 1 to 4 are
        // shown and entry 5 is left out.
        if (s < first || s >= first + count)
            continue;
        const XmlObject* entry = entries.Find(HotplugSlotEntryName(s));
        summary.AddChild(HotplugStructure(
            "HOTPLUGPCISLOT", Translate("Controller") + " " + HotplugEntryText(*entry, "controllerNumber") + " - " +
                                  Translate("Physical Slot") + " " + HotplugEntryText(*entry, "physicalNumber")));
    }
    element.AddChild(std::move(summary));
}
