/*
 * Reads and drives hot-plug slots through the memory-mapped registers of their controllers, at
 * addresses taken from a data file. Slot operations load the file afresh, find the slot's entry
 * and accept an address only after a range check; then they touch physical memory. Status queries
 * mask the value from GetSlotRegister, while state and LED changes go through SetStatus, which
 * waits for the controller, writes one command word and waits again. Operations over all slots
 * call GetSlotCount first, because it sets the firstSlot and slotCount that bound their range.
 */
#include "pci/hotplugaccess.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/foundation/debuglog.h"
#include "common/foundation/systime.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/physicalmemory.h"
#include "common/platform/tickcount.h"
#include "common/testframework/intparse.h"
#include "pci/hotplugdatafile.h"
#include "pci/shpcregisters.h"

namespace {

// At 1 ms a pause, one wait lasts at least about 4 seconds before it gives up.
constexpr int kBusyPauses = 4000;
constexpr std::uint16_t kBusy = 0x1;
constexpr std::uint16_t kErrorBits = 0xE;  // MRL open, invalid command, invalid speed or mode
constexpr std::uint32_t kEventHalf = 2;    // bits 31:16 of the slot register: latches and masks

// Slot command codes: bits 3:2 set the power LED and bits 5:4 the attention LED, with 01 for on,
// 11 for off and 00 for no change. kLedsOff is thus 0x0C | 0x30 = 0x3C, and zeros in bits 1:0
// leave the slot state alone.
enum Command : std::int32_t {
    kNoChange = 0,
    kPowerLedOn = 0x04,
    kPowerLedOff = 0x0C,
    kAttentionLedOn = 0x10,
    kAttentionLedOff = 0x30,
    kLedsOff = 0x3C,
};

// Slot element s of a fresh load of the file; nothing when the file or the element is
// missing.
std::optional<XmlObject> SlotEntry(std::int32_t slot)
{
    XmlObject root;
    if (!LoadHotplugDataFile(root))
        return std::nullopt;
    const XmlObject* entry = FindHotplugEntry(root, HotplugSlotEntryName(slot));
    if (entry == nullptr)
        return std::nullopt;
    // Returned as a copy, since root, in which the entry was found, ends with this call.
    return *entry;
}

// A register address the file gives, taken only inside the register block of a
// controller present in configuration space: whoever can write the file must not steer
// the physical writes anywhere else.
std::optional<std::uint32_t> AcceptedAddress(const std::string& text, std::uint32_t width, const char* what)
{
    const std::uint32_t address = HotplugAccess::ParseHex(text);
    // The width goes into the check so that the whole access has to fit in the block, not just its
    // first byte.
    if (InsideShpcRegisterBlock(address, width))
        return address;
    LogMessage("hotplug: %s %x is not a register of a hot-plug controller present in configuration space; refused.\n",
               what, address);
    return std::nullopt;
}

// Empty both when the property is missing and when its address is refused; only a refusal is
// logged.
std::optional<std::uint32_t> RegisterAddress(const XmlObject& entry, const char* property, std::uint32_t width)
{
    const std::optional<std::string> text = HotplugEntryValue(entry, property);
    if (!text)
        return std::nullopt;
    return AcceptedAddress(*text, width, property);
}

// The address of the slot's whole Logical Slot Register.
std::optional<std::uint32_t> SlotRegisterAddress(std::int32_t slot)
{
    const std::optional<XmlObject> entry = SlotEntry(slot);
    return entry ? RegisterAddress(*entry, "slotRegisterOffset", 4) : std::nullopt;
}

// Pauses 1 ms at a time while the controller is busy, at most kBusyPauses times; the last
// status read. A wait that runs out leaves countdown at 0.
std::uint16_t WaitWhileBusy(std::uint32_t statusAddress, std::uint16_t status, int& countdown)
{
    // An idle controller leaves countdown as the caller set it, so the caller must start it at a
    // nonzero value to tell this case from a timeout.
    if ((status & kBusy) == 0)
        return status;
    countdown = kBusyPauses;
    while ((status & kBusy) != 0 && countdown != 0) {
        SleepMs(1);
        status = dvmGetPhysicalWORD(statusAddress);
        --countdown;
    }
    return status;
}

}  // namespace

std::int32_t HotplugAccess::GetSlotCount()
{
    // Reset before the load, so a file that can't be loaded leaves both counts at 0 instead of
    // those of an earlier call.
    firstSlot = 1;
    slotCount = 0;
    controllerCount = 0;
    XmlObject root;
    if (!LoadHotplugDataFile(root)) {
        LogMessage("hotplug: Could not open pcihotplug.xml.... aborting.\n");
        return slotCount;
    }
    // Gives 0 when the record or its "number" is missing; the two log lines show how far the
    // lookup got.
    auto count = [&root](const char* entryName, const char* recordLog, const char* numberLog) {
        const XmlObject* entry = FindHotplugEntry(root, entryName);
        if (entry == nullptr)
            return 0;
        LogMessage("%s\n", recordLog);
        const std::optional<std::string> number = HotplugEntryValue(*entry, "number");
        if (!number)
            return 0;
        LogMessage("%s\n", numberLog);
        return AtoiSaturated(*number);
    };
    slotCount = count("numberOfSlots", "hotplug: found number of slots record", "hotplug: found number of slots");
    // Every slot operation and test question goes over the count: a count beyond the
    // slots the file describes (or below zero) would cost without bound.
    const std::vector<std::int32_t> present = HotplugSlotNumbers(root);
    // Taking the last element as the highest relies on HotplugSlotNumbers returning ascending
    // numbers.
    const std::int32_t highest = present.empty() ? 0 : present.back();
    if (slotCount < 0 || slotCount > highest) {
        LogMessage("hotplug: numberOfSlots %d does not match the slot entries of the file; %d used.\n", slotCount,
                   std::clamp(slotCount, 0, highest));
        // With slot entries 1 to 6, a stated count of 40 becomes 6 and a count of -1 becomes 0.
        slotCount = std::clamp(slotCount, 0, highest);
    }
    controllerCount = count("numberOfControllers", "hotplug: found number of controllers record",
                            "hotplug: found number of controllers");
    return slotCount;
}

std::uint32_t HotplugAccess::ParseHex(const std::string& text)
{
    // Eight hex digits fill 32 bits, so characters after the eighth are ignored.
    return static_cast<std::uint32_t>(HexToNumber(text.substr(0, 8)));
}

std::uint32_t HotplugAccess::GetTicks()
{
    return dvmGetTickCount();
}

std::uint32_t HotplugAccess::GetSlotRegister(std::int32_t slot)
{
    const std::optional<std::uint32_t> address = SlotRegisterAddress(slot);
    // 0 also stands for a slot without a usable address, so the masked queries built on this
    // return 0 for it too.
    return address ? dvmGetPhysicalDWORD(*address) : 0;
}

std::uint32_t HotplugAccess::GetSlotStatus(std::int32_t slot)
{
    return GetSlotRegister(slot);
}

std::uint32_t HotplugAccess::GetSlotState(std::int32_t slot)
{
    // Bits 1:0 are the slot state; 3 means the slot is disabled.
    return GetSlotRegister(slot) & 0x3;
}

std::uint32_t HotplugAccess::GetAttentionButtonState(std::int32_t slot)
{
    return GetSlotRegister(slot) & 0x80;
}

std::uint32_t HotplugAccess::GetMrlSensorState(std::int32_t slot)
{
    // The bit is not shifted down: the result is either 0 or 0x100.
    return GetSlotRegister(slot) & 0x100;
}

std::uint32_t HotplugAccess::GetCardPresence(std::int32_t slot)
{
    // The two presence bits stay in place, so the result is 0, 0x400, 0x800 or 0xC00; both set
    // means an empty slot.
    return GetSlotRegister(slot) & 0xC00;
}

std::uint8_t HotplugAccess::GetSecondaryBusConfig(std::int32_t slot)
{
    XmlObject root;
    if (!LoadHotplugDataFile(root))
        return 0;
    const XmlObject* entry = FindHotplugEntry(root, HotplugSlotEntryName(slot));
    // Two lookups in one loaded file: the slot entry names its controller, and the controller's
    // entry holds the register base. A step that finds nothing makes the later ones empty, so the
    // single check of bar covers them all.
    const std::optional<std::string> controller =
        entry != nullptr ? HotplugEntryValue(*entry, "controllerNumber") : std::nullopt;
    const XmlObject* controllerEntry =
        controller ? FindHotplugEntry(root, HotplugControllerEntryName(AtoiSaturated(*controller))) : nullptr;
    const std::optional<std::string> bar =
        controllerEntry != nullptr ? HotplugEntryValue(*controllerEntry, "shpcBar") : std::nullopt;
    if (!bar)
        return 0;
    // The width reaches from the base to the end of the dword read below, so checking the base
    // once also covers base plus offset.
    const std::optional<std::uint32_t> address = AcceptedAddress(*bar, kShpcSecondaryBusConfiguration + 4, "shpcBar");
    return address ? static_cast<std::uint8_t>(dvmGetPhysicalDWORD(*address + kShpcSecondaryBusConfiguration) & 0x3F)
                   : 0;
}

bool HotplugAccess::SetStatus(std::int32_t slot, std::int32_t code)
{
    const std::optional<XmlObject> entry = SlotEntry(slot);
    if (!entry)
        return false;
    const std::optional<std::uint32_t> slotRegister = RegisterAddress(*entry, "slotRegisterOffset", 4);
    const std::optional<std::uint32_t> command = RegisterAddress(*entry, "commandRegisterOffset", 2);
    const std::optional<std::uint32_t> status = RegisterAddress(*entry, "commandStatusRegisterOffset", 2);
    // All three addresses are settled before the first write, so a missing or refused one leaves
    // the hardware untouched.
    if (!slotRegister || !command || !status)
        return false;
    const std::optional<std::string> logical = HotplugEntryValue(*entry, "logicalNumber");
    // The command takes a slot number one above the file's logicalNumber; without that property
    // the target is 0.
    const std::int32_t target = logical ? AtoiSaturated(*logical) + 1 : 0;
    LogMessage("hotplug: SetStatus statusregister = %x\n", *slotRegister);
    LogMessage("hotplug: SetStatus commandregister = %x\n", *command);
    LogMessage("hotplug: SetStatus commandstatusregister = %x\n", *status);
    LogMessage("hotplug: SetStatus slot number = %x\n", static_cast<unsigned>(target));

    // Zeros to the latch byte: no latched event is cleared, the masks stay.
    const std::uint16_t interrupts = dvmGetPhysicalWORD(*slotRegister + kEventHalf);
    LogMessage("hotplug: SetStatus interrupts = %x\n", interrupts);
    // For example, 0x5A1F read back is written as 0x5A00.
    dvmSetPhysicalWORD(*slotRegister + kEventHalf, static_cast<std::uint16_t>(interrupts & 0xFF00));

    // Shared by both waits below and nonzero from the start, so a controller that is never seen
    // busy does not count as timed out.
    int countdown = kBusyPauses;
    std::uint16_t state = dvmGetPhysicalWORD(*status);
    LogMessage("hotplug: SetStatus command status 1 = %x\n", state);
    // Only the waiting matters here; the status it returns is not used, and the command is written
    // even if the wait runs out.
    WaitWhileBusy(*status, state, countdown);

    // Slot number in the high byte, operation in the low one: target 3 with kPowerLedOff gives
    // 0x030C.
    const auto word =
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(target) << 8 | static_cast<std::uint32_t>(code));
    dvmSetPhysicalWORD(*command, word);
    LogMessage("hotplug: SetStatus command 2 = %x\n", word);

    state = dvmGetPhysicalWORD(*status);
    LogMessage("hotplug: SetStatus command status 2 = %x\n", state);
    state = WaitWhileBusy(*status, state, countdown);
    // Success needs both a countdown that has not run out and a final status without error bits.
    return countdown != 0 && (state & kErrorBits) == 0;
}

bool HotplugAccess::SetSlotState(std::int32_t slot, std::int32_t state)
{
    // The state is passed on unmasked, so it has to stay within bits 1:0 to leave the LED fields
    // at no change.
    return SetStatus(slot, state);
}

bool HotplugAccess::SetPowerLedOn(std::int32_t slot)
{
    return SetStatus(slot, kPowerLedOn);
}

bool HotplugAccess::SetPowerLedOff(std::int32_t slot)
{
    return SetStatus(slot, kPowerLedOff);
}

bool HotplugAccess::SetAttentionLedOn(std::int32_t slot)
{
    return SetStatus(slot, kAttentionLedOn);
}

bool HotplugAccess::SetAttentionLedOff(std::int32_t slot)
{
    return SetStatus(slot, kAttentionLedOff);
}

bool HotplugAccess::SetLedsOff(std::int32_t slot)
{
    return SetStatus(slot, kLedsOff);
}

void HotplugAccess::SetLedsOn(std::int32_t slot)
{
    // Two separate commands, each with its own waits; the second is sent whatever the first
    // returned.
    SetPowerLedOn(slot);
    SetAttentionLedOn(slot);
}

bool HotplugAccess::ResetLeds(std::int32_t slot)
{
    SetLedsOff(slot);
    // A slot in state 3, disabled, keeps its power LED off; in other states the LED is lit again.
    // The results of the commands are not passed on.
    if (GetSlotState(slot) != 3)
        SetPowerLedOn(slot);
    return true;
}

bool HotplugAccess::SendNoChangeCommand(std::int32_t slot, std::int32_t /*unused*/)
{
    return SetStatus(slot, kNoChange);
}

std::uint8_t HotplugAccess::GetCommandResult(std::int32_t slot)
{
    // Sends a command of its own and returns 1 for success or 0 for failure, not the bits of the
    // status register.
    return static_cast<std::uint8_t>(SetStatus(slot, kNoChange));
}

std::vector<std::int32_t> HotplugAccess::SlotsPresent(std::int32_t from, std::int32_t to)
{
    XmlObject root;
    if (!LoadHotplugDataFile(root))
        return {};
    std::vector<std::int32_t> slots = HotplugSlotNumbers(root);
    // Both bounds are inclusive, and numbers without an entry in the file do not appear.
    slots.erase(
        std::remove_if(slots.begin(), slots.end(), [from, to](std::int32_t slot) { return slot < from || slot > to; }),
        slots.end());
    return slots;
}

template <class PerSlot>
void HotplugAccess::ForAllSlots(PerSlot perSlot)
{
    GetSlotCount();
    // With entries 1, 2 and 5 and a count of 5, the range is 1 to 5 and perSlot runs three times.
    // A count of 0 gives the empty range 1 to 0.
    for (const std::int32_t slot : SlotsPresent(firstSlot, firstSlot + slotCount - 1))
        perSlot(slot);
}

void HotplugAccess::AllSlotsLedsOn()
{
    ForAllSlots([this](std::int32_t slot) { SetLedsOn(slot); });
}

void HotplugAccess::AllSlotsLedsOff()
{
    ForAllSlots([this](std::int32_t slot) { SetLedsOff(slot); });
}

void HotplugAccess::AllSlotsResetLeds()
{
    ForAllSlots([this](std::int32_t slot) { ResetLeds(slot); });
}

bool HotplugAccess::AllPushbuttonsPressed()
{
    GetSlotCount();
    // A slot without its entry reads 0 and ends the walk, so it never goes past the
    // entries present.
    for (std::int32_t slot = firstSlot; slot < firstSlot + slotCount; ++slot) {
        const std::uint32_t value = GetMrlSensorState(slot);
        std::printf("PUSHBUTTON STATUS = %d for PCI slot %d\n", static_cast<int>(value), slot);
        // The value is 0 or 0x100, so this tests whether the bit is clear. With a slot count of 0
        // the loop does not run and the result is true.
        if (value < 2)
            return false;
    }
    return true;
}

std::uint16_t HotplugAccess::setpushbuttonmode(std::int32_t slot)
{
    const std::optional<std::uint32_t> address = SlotRegisterAddress(slot);
    // The same form as a saved value: all mask bits set, latch byte zero.
    if (!address)
        return 0xFF00;
    LogMessage("hotplug: setpushbuttonmode statusregister = %x\n", *address);
    const std::uint16_t interrupts = dvmGetPhysicalWORD(*address + kEventHalf);
    LogMessage("hotplug: setpushbuttonmode interrupts = %x\n", interrupts);
    // Ones in the latch byte clear the latched events, and ones in the upper byte set all the
    // masks.
    dvmSetPhysicalWORD(*address + kEventHalf, 0xFFFF);
    // The caller keeps this mask byte and hands it to resetpushbuttonmode; its zero latch byte
    // clears nothing when written back.
    return static_cast<std::uint16_t>(interrupts & 0xFF00);
}

void HotplugAccess::resetpushbuttonmode(std::int32_t slot, std::uint16_t saved)
{
    const std::optional<std::uint32_t> address = SlotRegisterAddress(slot);
    if (!address)
        return;
    LogMessage("hotplug: resetpushbuttonmode statusregister = %x\n", *address);
    LogMessage("hotplug: resetpushbuttonmode interrupts = %x\n", dvmGetPhysicalWORD(*address + kEventHalf));
    // Events latched in the meantime are cleared while the masks are still set; only then does the
    // second write bring back the saved masks.
    dvmSetPhysicalWORD(*address + kEventHalf, 0xFFFF);
    dvmSetPhysicalWORD(*address + kEventHalf, saved);
}
