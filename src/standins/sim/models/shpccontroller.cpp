// A PCI standard hot-plug controller as a device model of the simulated machine: a bridge
// function whose BAR0 points at the controller's register block in physical memory.
//   device shpc
//     function BB:DD.F            the bridge function (required)
//     registers ADDRESS           the register block's physical address (required)
//     bar 64|32                   BAR0 a 64-bit memory BAR (the default) or a 32-bit one
//     variant pxh|pxh2            the identifiers 8086:0329 (the default) or 8086:032a
//     first-slot NUMBER           physical number of the first slot (default 1)
//     numbering up|down           direction of the physical numbers (default up)
//     secondary-bus VALUE         the Secondary Bus Configuration register
//     busy-reads BEFORE AFTER     status reads that show busy before the first command
//                                 and after each command; a number or "always"
//     command-status BITS         error bits (2 MRL open, 4 invalid command, 8 invalid
//                                 speed or mode) that every command leaves in its status
//     slot empty|occupied [power-fault] [mrl-open]    one line per slot, in order
//     press SLOT TICK [HOLD]      the attention button of slot SLOT (from 1) is pressed
//                                 from tick TICK of the wait clock for HOLD ms (500)
//   end
#include "standins/sim/models/shpccontroller.h"

#include <cerrno>
#include <limits>
#include <string>

#include "common/platform/waitclock.h"
#include "standins/sim/descriptionline.h"
#include "standins/sim/lspcidump.h"
#include "standins/sim/simdevicemodel.h"
#include "standins/sim/simmachine.h"

namespace {

// Register offsets and fields of the controller's register block.
constexpr uint32_t kSlotConfiguration = 0x0C;
constexpr uint32_t kSecondaryBus = 0x10;
constexpr uint32_t kCommand = 0x14;
constexpr uint32_t kCommandStatus = 0x16;
constexpr uint32_t kFirstSlotRegister = 0x24;
constexpr uint32_t kMaxSlots = 31;
// 0x24 + 4 * 31 = 0xA0 bytes, the room for all 31 slot registers however many slots the
// description lists, so the claimed range does not depend on the slot count.
constexpr uint32_t kBlockSize = kFirstSlotRegister + 4 * kMaxSlots;

constexpr uint16_t kBusy = 0x1;
constexpr uint16_t kMrlOpen = 0x2;
constexpr uint16_t kInvalidCommand = 0x4;
constexpr uint16_t kErrorBits = 0xE;

constexpr uint32_t kPowerFault = 1u << 6;
constexpr uint32_t kButtonPressed = 1u << 7;
constexpr uint32_t kMrlSensorOpen = 1u << 8;
constexpr uint32_t kEmpty = 3u << 10;
constexpr uint8_t kPowerFaultLatched = 1u << 2;  // of the latch byte: connected power fault
constexpr uint8_t kButtonLatched = 1u << 3;

// Stands for a count that never runs out; ReadCount gives numbers a limit far below it, so a
// written count cannot be taken for "always".
constexpr uint64_t kAlways = std::numeric_limits<uint64_t>::max();

// Indexed by the two-bit codes of a slot register. Code 0 means "no change" in a command and is
// never stored in a slot, so "-" only fills the place.
const char* const kIndicatorNames[] = {"-", "on", "blinking", "off"};
const char* const kStateNames[] = {"-", "powered", "enabled", "disabled"};

struct Slot {
    ShpcSlotView view;
    // The condition from the description, which stays for the whole run; faulted below is its
    // visible result and comes and goes with the commands.
    bool powerFault = false;
    bool mrlOpen = false;
    bool faulted = false;  // a power fault switched the slot off
    bool pressed = false;
    // Bits 23:16 of the slot's register: events that stay set until software writes a one to them.
    uint8_t latches = 0;
    uint8_t masks = 0;
};

struct Press {
    uint32_t slot = 0;  // 0-based
    uint64_t tick = 0;
    uint64_t hold = 500;
    // Set once the press has raised its event, so that clearing the latch while the button is
    // still held does not raise it again.
    bool latched = false;
};

class ShpcControllerModel : public SimDeviceModel {
public:
    void ParseLine(const DescriptionLine& line) override
    {
        const std::string& key = line.words[0];
        if (key == "function") {
            line.ExpectWords(2, 2);
            at_ = line.Address(1, "not a function address: ");
            haveFunction_ = true;
        } else if (key == "registers") {
            line.ExpectWords(2, 2);
            // The limit keeps base_ + kBlockSize from wrapping around in Touches and Inside.
            base_ = line.Number(1, UINT64_MAX - kBlockSize);
            // With the low eight bits clear, ConfigRead can put the BAR's type bits into the
            // address with a plain OR.
            if (base_ % 256 != 0)
                line.Fail("the register block starts on a 256-byte boundary");
            haveBase_ = true;
        } else if (key == "bar") {
            wideBar_ = Choice(line, "64", "32");
        } else if (key == "variant") {
            deviceId_ = Choice(line, "pxh", "pxh2") ? 0x0329 : 0x032A;
        } else if (key == "first-slot") {
            line.ExpectWords(2, 2);
            // Eleven bits, so the number shifted to bit 16 in the slot configuration ends at bit
            // 26 and leaves the direction bit 29 alone.
            firstSlot_ = static_cast<uint32_t>(line.Number(1, 0x7FF));
        } else if (key == "numbering") {
            up_ = Choice(line, "up", "down");
        } else if (key == "secondary-bus") {
            line.ExpectWords(2, 2);
            secondaryBus_ = static_cast<uint32_t>(line.Number(1, UINT32_MAX));
        } else if (key == "busy-reads") {
            line.ExpectWords(3, 3);
            // The first count is used up by status reads from the start; the second is kept and
            // loaded again by each command in Execute.
            busyLeft_ = ReadCount(line, 1);
            busyAfter_ = ReadCount(line, 2);
        } else if (key == "command-status") {
            line.ExpectWords(2, 2);
            injected_ = static_cast<uint16_t>(line.Number(1, kErrorBits));
            // The limit above still lets odd values and 1 through; 3, for example, leaves bit 0
            // over, which is the busy bit and not an error.
            if ((injected_ & ~kErrorBits) != 0)
                line.Fail("command-status takes the error bits 2, 4 and 8");
        } else if (key == "slot") {
            SlotLine(line);
        } else if (key == "press") {
            PressLine(line);
        } else {
            line.Fail("unknown key " + QuoteWord(key) + " in a shpc block");
        }
    }

    void Finish(const DescriptionLine& blockStart) override
    {
        if (!haveFunction_ || !haveBase_)
            blockStart.Fail("a shpc device needs its function and its registers");
        // Checked only at the end of the block because a press line may stand before the slot
        // lines. ApplyPresses relies on this check when it indexes slots_ without one of its own.
        for (const Press& press : presses_)
            if (press.slot >= slots_.size())
                blockStart.Fail("a press names slot " + std::to_string(press.slot + 1) + " of " +
                                std::to_string(slots_.size()));
    }

    bool ConfigRead(SimMachine& machine, const PciAddress& at, uint32_t offset, uint8_t* out, uint32_t length,
                    uint32_t& error) override
    {
        if (at != at_)
            return false;
        // The function may also be listed in the machine. Then its own bytes are the base and the
        // overlays below replace the fixed registers; otherwise the rest of the space reads as
        // zeros.
        error = machine.functions.count(at) != 0 ? machine.RawConfigRead(at, offset, out, length) : 0;
        if (error != 0)
            return true;
        if (machine.functions.count(at) == 0)
            std::fill(out, out + length, uint8_t{0});
        const uint64_t bar = base_ | (wideBar_ ? 0x4u : 0x0u);
        // Configuration space is little-endian: the vendor is the low half and the device the high
        // half, so pxh reads as 0x03298086.
        Overlay(out, offset, length, 0x00, 0x8086u | uint32_t{deviceId_} << 16);
        // Class code 06 04 00, a PCI-to-PCI bridge, with revision 0 in the low byte.
        Overlay(out, offset, length, 0x08, 0x06040000u);
        // Header type 1 at offset 0x0E, the bridge layout, which has only two BARs, at 0x10 and
        // 0x14.
        Overlay(out, offset, length, 0x0C, 0x00010000u);
        // Bit 2 marks a 64-bit memory BAR: a block at 0xFEB00000 reads as 0xFEB00004, or as
        // 0xFEB00000 with "bar 32".
        Overlay(out, offset, length, 0x10, static_cast<uint32_t>(bar));
        // A 32-bit BAR has no upper half, so 0x14 then keeps the bytes it already had.
        if (wideBar_)
            Overlay(out, offset, length, 0x14, static_cast<uint32_t>(bar >> 32));
        return true;
    }

    bool ConfigWrite(SimMachine&, const PciAddress& at, uint32_t offset, const uint8_t*, uint32_t length,
                     uint32_t& error) override
    {
        // The identifiers and the BARs do not change; other writes reach the bytes.
        const bool fixed = offset < 0x04 || (offset < 0x18 && offset + length > 0x10);
        // Claiming the write and dropping it keeps the registers fixed: all ones written to BAR0
        // read back as the same address. Offset 0x14 is covered with a 32-bit BAR too.
        if (at != at_ || !fixed)
            return false;
        error = 0;
        return true;
    }

    bool MemoryRead(SimMachine&, uint64_t address, uint8_t* out, uint32_t length, uint32_t& error) override
    {
        if (!Touches(address, length))
            return false;
        // An access that only partly overlaps the block is still claimed, but fails with nothing
        // copied: four bytes at base_ + 0x9E would end at 0xA2, past the 0xA0 of the block.
        error = Inside(address, length) ? 0 : EFAULT;
        if (error != 0)
            return true;
        // Nothing runs when the clock moves, so the buttons are brought up to date here, before
        // the bytes are built. A press that falls due between a read and the write clearing the
        // latches is raised by the next read and not lost.
        ApplyPresses();
        const auto offset = static_cast<uint32_t>(address - base_);
        for (uint32_t i = 0; i < length; ++i)
            out[i] = ReadByte(offset + i);
        // Only a read that includes the low status byte, which holds the busy bit, uses up a
        // count. It does so after the bytes are built, so with a count of 2 two such reads show
        // busy and the third does not. "always" is never counted down.
        if (offset <= kCommandStatus && offset + length > kCommandStatus && busyLeft_ != 0 && busyLeft_ != kAlways)
            --busyLeft_;
        return true;
    }

    bool MemoryWrite(SimMachine& machine, uint64_t address, const uint8_t* in, uint32_t length,
                     uint32_t& error) override
    {
        if (!Touches(address, length))
            return false;
        error = Inside(address, length) ? 0 : EFAULT;
        if (error != 0)
            return true;
        const auto offset = static_cast<uint32_t>(address - base_);
        bool command = false;
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t at = offset + i;
            if (at == kCommand || at == kCommand + 1) {
                // Each byte replaces its own half of command_ and keeps the other, so software may
                // write the register as one word or as single bytes.
                command_ = static_cast<uint16_t>(at == kCommand ? (command_ & 0xFF00) | in[i]
                                                                : (command_ & 0x00FF) | in[i] << 8);
                command = true;
            } else if (at >= kFirstSlotRegister && (at - kFirstSlotRegister) / 4 < slots_.size()) {
                // Offset 0x2A, for example, is byte 2 of the second slot's register. Bytes that
                // belong to no listed slot, and the other registers, ignore the write.
                WriteSlotByte(slots_[(at - kFirstSlotRegister) / 4], (at - kFirstSlotRegister) % 4, in[i]);
            }
        }
        // Runs once after the loop, because the code and the target slot sit in different bytes: a
        // word write must give one command and not two.
        if (command)
            Execute(machine);
        return true;
    }

    std::vector<ShpcSlotView> Views() const
    {
        std::vector<ShpcSlotView> views;
        for (const Slot& slot : slots_) {
            views.push_back(slot.view);
            // WriteSlotByte keeps the masks in Slot, so the view's own field is filled only in
            // this copy.
            views.back().masks = slot.masks;
        }
        return views;
    }

private:
    // True for the first of the two words, which is how the callers turn it into a flag or an
    // identifier.
    static bool Choice(const DescriptionLine& line, const char* first, const char* second)
    {
        line.ExpectWords(2, 2);
        if (line.words[1] != first && line.words[1] != second)
            line.Fail(std::string("'") + first + "' or '" + second + "' expected");
        return line.words[1] == first;
    }

    static uint64_t ReadCount(const DescriptionLine& line, std::size_t i)
    {
        return line.words[i] == "always" ? kAlways : line.Number(i, 1000000000);
    }

    void SlotLine(const DescriptionLine& line)
    {
        line.ExpectWords(2, 4);
        // The register block has room for 31 slots, and the command's five-bit target field cannot
        // name more.
        if (slots_.size() == kMaxSlots)
            line.Fail("a controller has at most 31 slots");
        if (line.words[1] != "empty" && line.words[1] != "occupied")
            line.Fail("'empty' or 'occupied' expected");
        Slot slot;
        slot.view.occupied = line.words[1] == "occupied";
        for (std::size_t i = 2; i < line.words.size(); ++i) {
            if (line.words[i] == "power-fault")
                slot.powerFault = true;
            else if (line.words[i] == "mrl-open")
                slot.mrlOpen = true;
            else
                line.Fail("unknown slot option " + QuoteWord(line.words[i]));
        }
        // A card present is running; an empty slot is switched off.
        slot.view.state = slot.view.occupied ? 2 : 3;
        // The state and indicator codes differ: enabled is 2 while a lit indicator is 1; disabled
        // and off are both 3.
        slot.view.power = slot.view.occupied ? 1 : 3;
        slot.view.attention = 3;
        slots_.push_back(slot);
    }

    void PressLine(const DescriptionLine& line)
    {
        line.ExpectWords(3, 4);
        Press press;
        press.slot = static_cast<uint32_t>(line.Number(1, kMaxSlots));
        // Must come before the decrement, which would turn 0 into the largest 32-bit number.
        if (press.slot == 0)
            line.Fail("slots are numbered from 1");
        --press.slot;
        press.tick = line.Number(2);
        if (line.words.size() == 4)
            press.hold = line.Number(3, 1000000000);
        presses_.push_back(press);
    }

    // Lays a little-endian dword over a read of any offset and length, touching only the bytes
    // both share. A two-byte read at 0x02 gets the upper half of the identifiers, 29 03 for pxh.
    static void Overlay(uint8_t* out, uint32_t offset, uint32_t length, uint32_t dword, uint32_t value)
    {
        for (uint32_t i = 0; i < 4; ++i)
            if (dword + i >= offset && dword + i < offset + length)
                out[dword + i - offset] = static_cast<uint8_t>(value >> (8 * i));
    }

    bool Touches(uint64_t address, uint32_t length) const
    {
        // Both ranges are half-open: an access that ends exactly at base_ or starts exactly at the
        // block's end does not touch it.
        return address < base_ + kBlockSize && address + length > base_;
    }

    bool Inside(uint64_t address, uint32_t length) const
    {
        return address >= base_ && address + length <= base_ + kBlockSize;
    }

    // The buttons as the wait clock has them now; a press latches its event once.
    void ApplyPresses()
    {
        // One reading of the clock serves all presses, so they are judged at the same moment.
        const uint64_t now = CurrentWaitClock().NowMs();
        // The held state is worked out afresh on each call, since several presses may name the
        // same slot and any one of them can hold it down.
        for (Slot& slot : slots_)
            slot.pressed = false;
        for (Press& press : presses_) {
            if (now < press.tick)
                continue;
            // The event does not depend on the button still being held: if the first read comes
            // after the hold has ended, the latch is set although the button shows released.
            if (!press.latched)
                slots_[press.slot].latches |= kButtonLatched;
            press.latched = true;
            // The difference cannot wrap, because earlier ticks were skipped above. With tick 5000
            // and hold 500 the button is down from 5000 to 5499 and up at 5500.
            if (now - press.tick < press.hold)
                slots_[press.slot].pressed = true;
        }
    }

    uint32_t SlotRegister(const Slot& slot) const
    {
        // An occupied slot starts as 2 | 1 << 2 | 3 << 4 = 0x36; an empty one as 0x3F with both
        // presence bits set, 0xC3F.
        uint32_t value = slot.view.state | slot.view.power << 2 | slot.view.attention << 4;
        value |= slot.faulted ? kPowerFault : 0;
        value |= slot.pressed ? kButtonPressed : 0;
        value |= slot.mrlOpen ? kMrlSensorOpen : 0;
        value |= slot.view.occupied ? 0 : kEmpty;
        return value | uint32_t{slot.latches} << 16 | uint32_t{slot.masks} << 24;
    }

    uint32_t RegisterAt(uint32_t dword) const
    {
        // Two slots with the defaults give 0xE0010102: count 2, device number 1 at bit 8, physical
        // number 1 at bit 16, and bits 29 to 31 set.
        if (dword == kSlotConfiguration) {
            // Slots implemented, first device number 1, physical number, direction, and
            // both the MRL sensors and the attention buttons implemented.
            return static_cast<uint32_t>(slots_.size()) | 1u << 8 | firstSlot_ << 16 | (up_ ? 1u << 29 : 0) | 3u << 30;
        }
        if (dword == kSecondaryBus)
            return secondaryBus_;
        // Command and status share a dword: the status at 0x16 is its upper half.
        if (dword == kCommand)
            return command_ | uint32_t{Status()} << 16;
        if (dword >= kFirstSlotRegister && (dword - kFirstSlotRegister) / 4 < slots_.size())
            return SlotRegister(slots_[(dword - kFirstSlotRegister) / 4]);
        // Registers that are not modelled, and those of slots not listed, read as zero.
        return 0;
    }

    uint8_t ReadByte(uint32_t offset) const
    {
        // Offset 0x17, for example, is dword 0x14 shifted right by 24. Building reads from single
        // bytes lets them have any alignment and length.
        return static_cast<uint8_t>(RegisterAt(offset & ~3u) >> (8 * (offset & 3)));
    }

    uint16_t Status() const { return static_cast<uint16_t>((busyLeft_ != 0 ? kBusy : 0) | errors_); }

    // The event latches clear where a one is written; the masks take the byte written.
    static void WriteSlotByte(Slot& slot, uint32_t byte, uint8_t value)
    {
        // With latches 0x0C, writing 0x08 clears the button event and leaves 0x04. Bytes 0 and 1
        // ignore writes; state and indicators change only through commands.
        if (byte == 2)
            slot.latches = static_cast<uint8_t>(slot.latches & ~value);
        else if (byte == 3)
            slot.masks = value;
    }

    // A slot operation: bits 1:0 the slot state, 3:2 the power and 5:4 the attention
    // indicator, 0 meaning no change; the target slot in bits 12:8, from 1.
    void Execute(SimMachine& machine)
    {
        // Command 0x0106, for example, is for slot 1: state 2 enables it, power 1 lights the
        // indicator, and attention 0 leaves that one as it was.
        const uint32_t code = command_ & 0xFF;
        const uint32_t target = (command_ >> 8) & 0x1F;
        // Each command starts from the injected bits, so an error of the one before does not
        // linger. Injected bits are only shown; they do not stop the command.
        errors_ = injected_;
        // Loaded before the checks, so a refused command shows busy as well. The work itself is
        // done at once; busy exists only as a count of reads.
        busyLeft_ = busyAfter_;
        // A code with bit 6 or 7 set is not a slot operation. It is refused like a target outside
        // the listed slots, with no slot changed.
        if ((code & 0xC0) != 0 || target == 0 || target > slots_.size()) {
            errors_ |= kInvalidCommand;
            return;
        }
        Slot& slot = slots_[target - 1];
        const uint32_t state = code & 3;
        // An open MRL stops only powering and enabling, but then the whole command, its indicators
        // included. Disabling and pure indicator commands go on.
        if ((state == 1 || state == 2) && slot.mrlOpen) {
            errors_ |= kMrlOpen;
            return;
        }
        // The slot falls back to disabled and latches the event, yet no error bit is set: software
        // learns of the fault from the slot register. The indicators below still change and the
        // command counts as carried out.
        if ((state == 1 || state == 2) && slot.powerFault) {
            slot.view.state = 3;
            slot.faulted = true;
            slot.latches |= kPowerFaultLatched;
        } else if (state != 0) {
            slot.view.state = state;
            // Any state change that does not fault clears the fault bit, disabling included. The
            // latched event stays until software clears it.
            slot.faulted = false;
        }
        if ((code >> 2 & 3) != 0)
            slot.view.power = code >> 2 & 3;
        if ((code >> 4 & 3) != 0)
            slot.view.attention = code >> 4 & 3;
        ++slot.view.commands;
        // Written after the changes, so the line shows the resulting state: after a power fault
        // that is "disabled", whatever the code asked for.
        machine.trace().Write([&] {
            return "shpc " + MachineTrace::Address(at_) + " slot " + std::to_string(target) + " command " +
                   MachineTrace::Hex(code) + ": state " + kStateNames[slot.view.state] + " power " +
                   kIndicatorNames[slot.view.power] + " attention " + kIndicatorNames[slot.view.attention];
        });
    }

    PciAddress at_;
    bool haveFunction_ = false;
    uint64_t base_ = 0;
    bool haveBase_ = false;
    bool wideBar_ = true;
    uint16_t deviceId_ = 0x0329;
    uint32_t firstSlot_ = 1;
    bool up_ = true;
    uint32_t secondaryBus_ = 0;
    uint64_t busyLeft_ = 0;
    uint64_t busyAfter_ = 0;
    uint16_t injected_ = 0;
    uint16_t errors_ = 0;
    uint16_t command_ = 0;
    std::vector<Slot> slots_;
    std::vector<Press> presses_;
};

// The initialiser runs with the program's other static objects and makes the name "shpc" known;
// its value serves no other purpose. Each call of the factory makes a separate controller with its
// own state.
const bool registered = [] {
    RegisterSimDeviceModel("shpc", [](const DescriptionLine&) { return std::make_unique<ShpcControllerModel>(); });
    return true;
}();

}  // namespace

std::vector<std::vector<ShpcSlotView>> ShpcSlotViews(SimMachine& machine)
{
    // Held until the copies are complete, so the views show all controllers at one moment; the
    // caller can use them after the lock is released.
    std::lock_guard<std::recursive_mutex> guard(machine.lock());
    std::vector<std::vector<ShpcSlotView>> controllers;
    // The list holds device models of other kinds too; the cast picks out the controllers and
    // keeps their order.
    for (const auto& model : machine.models)
        if (const auto* controller = dynamic_cast<const ShpcControllerModel*>(model.get()))
            controllers.push_back(controller->Views());
    return controllers;
}
