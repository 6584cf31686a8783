// Slot register access through the hot-plug data file, on simulated controllers.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/hwaccess/physicalmemory.h"
#include "hotplug_fixture.h"
#include "pci/hotplugaccess.h"

namespace {

using Lines = std::vector<std::string>;

Lines Matching(const Lines& lines, const std::string& start)
{
    Lines found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    return found;
}

class HotplugAccessTest : public HotplugTest {
protected:
    // The machine, discovered: the data file is written and the controllers known.
    void Discovered(const std::string& machine)
    {
        UseMachine(machine);
        Component().HotplugPCIDiscovery();
        NewJournalLines();
    }
    HotplugAccess access;
};

TEST(HotplugParseHex, ReadsUpToEightDigitsAndCountsOtherCharactersAsZero)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"fe8ff024", 0xFE8FF024}, {"     c03", 0xC03}, {"1x2", 0x102}, {"123456789", 0x12345678}, {"", 0},
        {"FFFFFFFF", 0xFFFFFFFF}, {"-1", 0x1},         {"0x10", 0x10},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(HotplugAccess::ParseHex(text), value) << '"' << text << '"';
}

TEST_F(HotplugAccessTest, TheBusyWaitsAndTheErrorBitsDecideTheCommandsOutcome)
{
    struct Case {
        const char* label;
        const char* lines;
        bool result;
        std::uint64_t pauses;
    } cases[] = {
        {"never busy", "", true, 0},
        {"clears within the first wait", "  busy-reads 5 0\n", true, 5},
        {"clears within the second wait", "  busy-reads 0 7\n", true, 7},
        {"first wait runs out, then idle", "  busy-reads 4001 0\n", false, 4000},
        {"first wait runs out, the second clears", "  busy-reads 4001 10\n", true, 4010},
        {"never clears", "  busy-reads always always\n", false, 8000},
        {"invalid command", "  command-status 4\n", false, 0},
        {"MRL open", "  command-status 2\n", false, 0},
        {"invalid speed or mode", "  command-status 8\n", false, 0},
    };
    for (const Case& c : cases) {
        Discovered(ControllerMachine(std::string(c.lines) + "  slot empty\n  slot occupied\n"));
        clock.pauses = 0;
        EXPECT_EQ(access.SetStatus(2, 0x04), c.result) << c.label;
        EXPECT_EQ(clock.pauses, c.pauses) << c.label;
        // The command goes out whatever the waits did: logical number 1 is target 2.
        EXPECT_EQ(Matching(NewJournalLines(), "memory-write 0xfe8ff014"), (Lines{"memory-write 0xfe8ff014 2 = 04 02"}))
            << c.label;
        EXPECT_EQ(Slots()[1].power, 1u) << c.label;
    }
}

TEST_F(HotplugAccessTest, IndicatorCommandsReachTheSlotAndResetFollowsItsState)
{
    Discovered(ControllerMachine("  slot occupied\n  slot empty\n"));
    EXPECT_EQ(access.GetSlotCount(), 2);
    EXPECT_EQ(access.GetControllerCount(), 1);
    EXPECT_EQ(access.GetFirstSlot(), 1);

    access.AllSlotsLedsOn();
    for (const ShpcSlotView& slot : Slots()) {
        EXPECT_EQ(slot.power, 1u);
        EXPECT_EQ(slot.attention, 1u);
    }
    // The occupied slot is enabled: its power indicator comes back; the empty one is
    // disabled and stays dark.
    access.AllSlotsResetLeds();
    ASSERT_FALSE(Slots().empty());
    EXPECT_EQ(Slots()[0].power, 1u);
    EXPECT_EQ(Slots()[0].attention, 3u);
    EXPECT_EQ(Slots()[1].power, 3u);
    EXPECT_EQ(Slots()[1].attention, 3u);

    EXPECT_TRUE(access.SetSlotState(2, 1));
    EXPECT_EQ(access.GetSlotState(2), 1u);
    EXPECT_EQ(access.GetCardPresence(2), 0xC00u);
    EXPECT_EQ(access.GetCardPresence(1), 0u);
    EXPECT_TRUE(access.SetAttentionLedOn(1));
    EXPECT_TRUE(access.SetPowerLedOff(1));
    EXPECT_EQ(access.GetSlotRegister(1) & 0x3F, 0x1Eu);  // enabled, power off, attention on
    EXPECT_TRUE(access.SetLedsOff(1));
    ASSERT_FALSE(Slots().empty());
    EXPECT_EQ(Slots()[0].attention, 3u);
}

TEST_F(HotplugAccessTest, PushbuttonModeMasksTheSlotAndPutsItsMasksBack)
{
    Discovered(ControllerMachine("  slot occupied power-fault\n"));
    // Bits 31:16 read 1F04h: masks 1Fh, the power fault latched by a power-on.
    EXPECT_FALSE(access.SetSlotState(1, 2) && access.GetSlotState(1) != 3);
    dvmSetPhysicalWORD(0xfe8ff026, 0x1F00);
    ASSERT_EQ(access.GetSlotRegister(1) >> 16, 0x1F04u);
    NewJournalLines();

    EXPECT_EQ(access.setpushbuttonmode(1), 0x1F00);
    EXPECT_EQ(Matching(NewJournalLines(), "memory-write"), (Lines{"memory-write 0xfe8ff026 2 = ff ff"}));
    EXPECT_EQ(access.GetSlotRegister(1) >> 16, 0xFF00u);  // all masked, the latch cleared
    access.resetpushbuttonmode(1, 0x1F00);
    EXPECT_EQ(Matching(NewJournalLines(), "memory-write"),
              (Lines{"memory-write 0xfe8ff026 2 = ff ff", "memory-write 0xfe8ff026 2 = 00 1f"}));
    EXPECT_EQ(access.GetSlotRegister(1) >> 16, 0x1F00u);
}

TEST_F(HotplugAccessTest, WithoutTheFileOrTheSlotNothingIsTouched)
{
    Discovered(ControllerMachine("  slot occupied\n"));
    std::filesystem::remove(dir / "pcihotplug.xml");
    EXPECT_EQ(access.GetSlotCount(), 0);
    EXPECT_EQ(access.GetSlotRegister(1), 0u);
    EXPECT_FALSE(access.SetPowerLedOn(1));
    EXPECT_EQ(access.setpushbuttonmode(1), 0xFF00);
    EXPECT_EQ(access.GetSecondaryBusConfig(1), 0u);
    access.AllSlotsLedsOn();
    EXPECT_TRUE(Matching(NewJournalLines(), "memory").empty());

    Discovered(ControllerMachine("  secondary-bus 0xC5\n  slot occupied\n"));
    EXPECT_EQ(access.GetSecondaryBusConfig(1), 0x05);
    EXPECT_EQ(access.GetSlotRegister(2), 0u);
    EXPECT_FALSE(access.SetStatus(2, 4));
    EXPECT_TRUE(Matching(NewJournalLines(), "memory-write").empty());
}

TEST_F(HotplugAccessTest, AddressesOutsideEveryControllerAreRefusedWithoutAPhysicalAccess)
{
    Discovered(ControllerMachine("  slot occupied\n") + "memory 0x100000 0x1000\n");
    const std::string good = ReadDataFile();
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* label;
        std::string file;
    } cases[] = {
        {"slot register in plain memory", edited("value=\"fe8ff024\"", "value=\"100000\"")},
        {"command register beyond the block", edited("value=\"fe8ff014\"", "value=\"fe8ff0a0\"")},
        {"status register straddling the block's end", edited("value=\"fe8ff016\"", "value=\"fe8ff09f\"")},
        {"bar elsewhere", edited("value=\"fe8ff000\"", "value=\"100000\"")},
    };
    for (const Case& c : cases) {
        WriteDataFile(c.file);
        NewJournalLines();
        const bool onlyTheBar = std::string(c.label) == "bar elsewhere";
        EXPECT_EQ(access.SetPowerLedOn(1), onlyTheBar) << c.label;
        access.setpushbuttonmode(1);
        access.resetpushbuttonmode(1, 0);
        EXPECT_EQ(access.GetSecondaryBusConfig(1), 0u) << c.label;
        // Not one access reached outside the controller's register block.
        for (const std::string& line : Matching(NewJournalLines(), "memory-")) {
            const std::uint64_t address = std::stoull(line.substr(line.find("0x")), nullptr, 16);
            EXPECT_TRUE(address >= 0xfe8ff000 && address < 0xfe8ff0a0) << c.label << ": " << line;
        }
    }
}

// The count is bounded by the slot entries present, and an entry numbered beyond what
// the controllers can have (15 slots on each function of buses 0 to 31) is none; the
// walks over all slots visit the entries present only.
TEST_F(HotplugAccessTest, ASlotCountBeyondTheSlotEntriesIsBoundedByThem)
{
    struct Case {
        const char* count;
        const char* extra;  // a copy of slot 2's entry under this number, or null
        std::int32_t slots;
        std::uint32_t commandsOnSlot2;  // after one walk switching every slot's indicators off
    } cases[] = {
        {"2000000000", nullptr, 2, 1},
        {"-3", nullptr, 0, 0},
        {"2000000000", "2000000000", 2, 1},
        {"2147483647", "2147483647", 2, 1},
        {"2000000000", "122881", 2, 1},
        {"2000000000", "122880", 122880, 2},
        {"7", "5", 5, 2},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.count) + " " + (c.extra != nullptr ? c.extra : "-");
        Discovered(ControllerMachine("  slot occupied\n  slot occupied\n"));
        std::string text = ReadDataFile();
        const std::string count = "value=\"2\"/>\n  </structure>\n</structure>";
        ASSERT_NE(text.find(count), std::string::npos);
        text.replace(text.find(count), count.size(),
                     "value=\"" + std::string(c.count) + "\"/>\n  </structure>\n</structure>");
        if (c.extra != nullptr) {
            const std::size_t begin = text.find("<structure name=\"pciHotplugSlot2\"");
            const std::size_t end = text.find("</structure>", begin) + std::string("</structure>").size();
            std::string copy = text.substr(begin, end - begin);
            copy.replace(0, std::string("<structure name=\"pciHotplugSlot2").size(),
                         std::string("<structure name=\"pciHotplugSlot") + c.extra);
            text.insert(end, "\n  " + copy);
        }
        WriteDataFile(text);
        EXPECT_EQ(access.GetSlotCount(), c.slots) << label;
        access.AllSlotsLedsOff();
        EXPECT_EQ(Slots()[1].commands, c.commandsOnSlot2) << label;
        EXPECT_EQ(Slots()[1].power, c.slots > 0 ? 3u : 1u) << label;
    }
}

}  // namespace
