#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The registers of the hot-plug slots, slot s (from 1) as the hot-plug data file numbers
// it. Every operation loads the file again and takes the slot's register addresses from
// it; an address outside the register block of every controller present in
// configuration space is refused (logged) like a missing one. A missing file, slot entry
// or address gives each operation's "missing" result (0, false, FF00h or nothing)
// without touching a register.
class HotplugAccess {
public:
    // Reads the counts from the file; the slot count (0 without the file or entry), never
    // beyond the highest slot entry the file holds.
    std::int32_t GetSlotCount();
    std::int32_t GetFirstSlot() const { return firstSlot; }
    std::int32_t GetControllerCount() const { return controllerCount; }
    // The slots from..to, ascending, that have an entry in the file: an operation on any
    // other slot touches nothing, so a walk over the slots need only visit these.
    static std::vector<std::int32_t> SlotsPresent(std::int32_t from, std::int32_t to);

    // Up to the first eight characters as hexadecimal digits; any other character counts
    // as the digit 0.
    static std::uint32_t ParseHex(const std::string& text);
    // The platform's 32-bit millisecond tick count.
    static std::uint32_t GetTicks();

    // The slot's Logical Slot Register and its fields.
    std::uint32_t GetSlotRegister(std::int32_t slot);
    std::uint32_t GetSlotStatus(std::int32_t slot);
    std::uint32_t GetSlotState(std::int32_t slot);             // 1 powered, 2 enabled, 3 disabled
    std::uint32_t GetAttentionButtonState(std::int32_t slot);  // 80h while pressed
    std::uint32_t GetMrlSensorState(std::int32_t slot);        // 100h
    std::uint32_t GetCardPresence(std::int32_t slot);          // C00h: empty
    // Bits 5:0 of the slot's controller's Secondary Bus Configuration register.
    std::uint8_t GetSecondaryBusConfig(std::int32_t slot);

    // Sends one slot command and waits for the controller; true when it was not busy
    // for good and reported no error.
    bool SetStatus(std::int32_t slot, std::int32_t code);
    bool SetSlotState(std::int32_t slot, std::int32_t state);
    bool SetPowerLedOn(std::int32_t slot);
    bool SetPowerLedOff(std::int32_t slot);
    bool SetAttentionLedOn(std::int32_t slot);
    bool SetAttentionLedOff(std::int32_t slot);
    bool SetLedsOff(std::int32_t slot);
    void SetLedsOn(std::int32_t slot);
    // Both indicators off, then the power indicator on unless the slot is disabled.
    bool ResetLeds(std::int32_t slot);
    bool SendNoChangeCommand(std::int32_t slot, std::int32_t unused);
    std::uint8_t GetCommandResult(std::int32_t slot);

    void AllSlotsLedsOn();
    void AllSlotsLedsOff();
    void AllSlotsResetLeds();
    bool AllPushbuttonsPressed();

    // Masks every event of the slot and clears its latches; the previous masks in the
    // high byte (FF00h when the slot is missing).
    std::uint16_t setpushbuttonmode(std::int32_t slot);
    // Clears the latches again and puts back the masks setpushbuttonmode returned.
    void resetpushbuttonmode(std::int32_t slot, std::uint16_t saved);

private:
    template <class PerSlot>
    void ForAllSlots(PerSlot perSlot);

    std::int32_t slotCount = 0;
    std::int32_t controllerCount = 0;
    std::int32_t firstSlot = 1;
};
