// The simulated standard hot-plug controller: its description lines and its registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "common/platform/waitclock.h"
#include "interfaces/packedblock.h"
#include "machinefixture.h"
#include "standins/sim/descriptionline.h"
#include "standins/sim/models/shpccontroller.h"
#include "support/fakewaitclock.h"

namespace {

// The same address as the registers line in Controller below; the two must change together.
constexpr uint64_t kBase = 0xfe8ff000;

std::string Controller(const std::string& lines)
{
    return "device shpc\n  function 03:00.0\n  registers 0xfe8ff000\n" + lines + "end\n";
}

uint32_t Read32(SimMachine& machine, uint64_t address)
{
    uint8_t bytes[4] = {};
    EXPECT_EQ(machine.MemoryRead(address, bytes, 4), 0u);
    return LoadLittleEndian<uint32_t>(bytes);
}

uint16_t Read16(SimMachine& machine, uint64_t address)
{
    uint8_t bytes[2] = {};
    EXPECT_EQ(machine.MemoryRead(address, bytes, 2), 0u);
    return LoadLittleEndian<uint16_t>(bytes);
}

void Write16(SimMachine& machine, uint64_t address, uint16_t value)
{
    uint8_t bytes[2];
    StoreLittleEndian<uint16_t>(bytes, value);
    EXPECT_EQ(machine.MemoryWrite(address, bytes, 2), 0u);
}

TEST(ShpcController, DescriptionsWithAFaultAreRefusedWithTheirLine)
{
    const std::pair<std::string, std::string> cases[] = {
        {"device shpc\n  function 03:00.0\nend\n",
         "test.machine:1: a shpc device needs its function and its registers"},
        {Controller("  registers 0xfe8ff010\n"), "test.machine:4: the register block starts on a 256-byte boundary"},
        {Controller("  bar 48\n"), "test.machine:4: '64' or '32' expected"},
        {Controller("  slot full\n"), "test.machine:4: 'empty' or 'occupied' expected"},
        {Controller("  slot empty sparks\n"), "test.machine:4: unknown slot option 'sparks'"},
        {Controller("  command-status 1\n"), "test.machine:4: command-status takes the error bits 2, 4 and 8"},
        {Controller("  busy-reads 1\n"), "test.machine:4:"},
        {Controller("  slot empty\n  press 2 100\n"), "test.machine:1: a press names slot 2 of 1"},
        {Controller("  press 0 100\n"), "test.machine:4: slots are numbered from 1"},
        {Controller("  colour blue\n"), "test.machine:4: unknown key 'colour' in a shpc block"},
    };
    for (const auto& [text, message] : cases) {
        try {
            DescribedMachine(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const MachineFormatError& e) {
            // A substring match, so an entry may give only the part that matters, as the
            // busy-reads one does with its position.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(ShpcController, TheBridgeShowsTheIdentifiersAndWhereItsRegistersAre)
{
    struct Case {
        const char* lines;
        // A bar1 of 0xFFFFFFFF means the value is not compared. In bar0 the low bits 0x4 mark a
        // 64-bit memory BAR, and the 32-bit case has them clear.
        uint32_t id, bar0, bar1;
    } cases[] = {
        {"", 0x03298086, 0xfe8ff004, 0},
        {"  variant pxh2\n  bar 32\n", 0x032A8086, 0xfe8ff000, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        auto machine = DescribedMachine(Controller(c.lines));
        uint8_t bytes[0x18] = {};
        ASSERT_EQ(machine->ConfigRead(PciAddress{0, 3, 0, 0}, 0, bytes, sizeof bytes), 0u);
        EXPECT_EQ(LoadLittleEndian<uint32_t>(bytes), c.id);
        EXPECT_EQ(LoadLittleEndian<uint32_t>(bytes + 0x10), c.bar0);
        if (c.bar1 != 0xFFFFFFFF) {
            EXPECT_EQ(LoadLittleEndian<uint32_t>(bytes + 0x14), c.bar1);
        }
        EXPECT_EQ(bytes[0x0B], 0x06);  // a bridge
        // The identifiers and BARs do not change.
        const uint8_t zeros[4] = {};
        // The write must succeed and still change nothing: zeros go to the first BAR, and the read
        // after it gives the old address.
        ASSERT_EQ(machine->ConfigWrite(PciAddress{0, 3, 0, 0}, 0x10, zeros, 4), 0u);
        ASSERT_EQ(machine->ConfigRead(PciAddress{0, 3, 0, 0}, 0x10, bytes, 4), 0u);
        EXPECT_EQ(LoadLittleEndian<uint32_t>(bytes), c.bar0);
    }
}

TEST(ShpcController, CommandsChangeTheTargetSlotAndReportTheirErrors)
{
    auto machine =
        DescribedMachine(Controller("  first-slot 300\n  numbering down\n  busy-reads 1 2\n  slot occupied\n"
                                    "  slot empty mrl-open\n  slot empty power-fault\n"));
    // Three slots, the first numbered 300: 0x3 + 0x100 + 0x012C0000 + 0xC0000000 = 0xC12C0103. Bit
    // 29, which the SHPC layout sets when slot numbers count up, is clear because the description
    // numbers them down.
    EXPECT_EQ(Read32(*machine, kBase + 0x0C), 3u | 1u << 8 | 300u << 16 | 3u << 30);
    // Bits 1:0 hold the slot state, 3:2 the power light and 5:4 the attention light. 0x036 is 11
    // 01 10 in binary: attention 3 (off), power 1 (on), state 2 (enabled).
    EXPECT_EQ(Read32(*machine, kBase + 0x24) & 0xFFF, 0x036u);  // enabled, power on, attention off
    EXPECT_EQ(Read32(*machine, kBase + 0x28) & 0xFFF, 0xD3Fu);  // empty, disabled, dark, MRL open
    // The first number of busy-reads covers reads before any command, the second the reads after
    // each command. With 1 and 2, one read is busy here and two are busy in each step below.
    EXPECT_EQ(Read16(*machine, kBase + 0x16), 1u);              // busy before the first command
    EXPECT_EQ(Read16(*machine, kBase + 0x16), 0u);

    struct Step {
        uint16_t command;
        uint16_t status;  // after the busy reads
        uint32_t slot;    // from 1
        uint32_t low;     // the slot register's bits 11:0 afterwards
    } steps[] = {
        {0x0110, 0, 1, 0x016},  // attention on
        {0x013C, 0, 1, 0x03E},  // both off
        {0x0201, 2, 2, 0xD3F},  // MRL open: refused
        {0x0302, 0, 3, 0xC7F},  // power fault: disabled, fault set
        {0x0401, 4, 1, 0x03E},  // no slot 4
        {0x0181, 4, 1, 0x03E},  // not a slot operation
    };
    for (const Step& step : steps) {
        Write16(*machine, kBase + 0x14, step.command);
        // The error bits show while bit 0 still says busy, and they stay once it clears on the
        // third read.
        EXPECT_EQ(Read16(*machine, kBase + 0x16), 1u | step.status) << std::hex << step.command;
        EXPECT_EQ(Read16(*machine, kBase + 0x16), 1u | step.status) << std::hex << step.command;
        EXPECT_EQ(Read16(*machine, kBase + 0x16), step.status) << std::hex << step.command;
        EXPECT_EQ(Read32(*machine, kBase + 0x20 + 4 * step.slot) & 0xFFF, step.low) << std::hex << step.command;
    }
    EXPECT_EQ(Read32(*machine, kBase + 0x2C) >> 16 & 0xFF, 0x04u);  // the power fault latched
    // Latches clear where ones are written; the masks take the byte.
    Write16(*machine, kBase + 0x2E, 0x1F04);
    // This 16-bit write covers the upper half of slot 3's register at 0x2C. The low byte 0x04
    // clears the latched fault and the high byte 0x1F is stored as the mask, which leaves 0x1F00.
    EXPECT_EQ(Read32(*machine, kBase + 0x2C) >> 16, 0x1F00u);
    const std::vector<ShpcSlotView> slots = ShpcSlotViews(*machine).at(0);
    EXPECT_EQ(slots[0].attention, 3u);
    // Only 0x0110 and 0x013C count for slot 1. The refused 0x0401 and 0x0181 do not.
    EXPECT_EQ(slots[0].commands, 2u);
    EXPECT_EQ(slots[2].state, 3u);

    uint8_t bytes[4];
    EXPECT_EQ(machine->MemoryRead(kBase + 0x9E, bytes, 4), static_cast<uint32_t>(EFAULT));  // beyond the block
    EXPECT_EQ(Read32(*machine, kBase + 0x30), 0u);                                          // no fourth slot
}

TEST(ShpcController, APressHoldsTheButtonAndLatchesItsEventOnce)
{
    FakeWaitClock clock;
    const ScopedWaitClock installed(&clock);
    // Pressed at 1000 and held for 200, so the button bit is set from 1000 through 1199 and clear
    // at 1200.
    auto machine = DescribedMachine(Controller("  slot occupied\n  press 1 1000 200\n"));
    const auto button = [&] { return Read32(*machine, kBase + 0x24) & 0x80; };
    clock.now = 999;
    EXPECT_EQ(button(), 0u);
    clock.now = 1000;
    EXPECT_EQ(button(), 0x80u);
    EXPECT_EQ(Read32(*machine, kBase + 0x24) >> 16 & 0x08, 0x08u);
    // Clears the latch while the button is still down, so the read at 1199 shows that holding it
    // does not latch a second event.
    Write16(*machine, kBase + 0x26, 0x0008);
    clock.now = 1199;
    EXPECT_EQ(button(), 0x80u);
    EXPECT_EQ(Read32(*machine, kBase + 0x24) >> 16 & 0x08, 0u);  // latched once only
    clock.now = 1200;
    EXPECT_EQ(button(), 0u);
}

TEST(ShpcController, EveryCommandIsJournaledAsTheOperatorWouldSeeIt)
{
    TempPath journal("journal.txt");
    auto machine = DescribedMachine(Controller("  slot empty\n"));
    machine->SetTrace(journal.path());
    // Operation 0x05 is 00 01 01 in binary: powered, power light on, attention unchanged. The
    // journal still says attention off, since it gives the slot's resulting state and not just
    // what the command asked for.
    Write16(*machine, kBase + 0x14, 0x0105);
    const std::vector<std::string> lines = ReadLines(journal.path());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "shpc 0000:03:00.0 slot 1 command 0x5: state powered power on attention off"),
              lines.end());
}

}  // namespace
