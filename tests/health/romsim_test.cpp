/*
 * Sends hand-built environment-variable requests to the simulated health driver and checks the
 * answer, the stored variables and the journal. A test describes the machine in text, builds a
 * RomRequest whose block carries header, name and data in one buffer, sends it through a
 * WindowsOsDevice and reads the result from that same block. The machine must be set up before a
 * request is sent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/hwaccess/windowsosdevice.h"
#include "healthmachine.h"
#include "interfaces/healthrequest.h"

namespace {

// One environment-variable request (kind 2) through the health-driver device.
struct RomRequest {
    RomRequest(uint32_t operation, const char* name, std::vector<uint8_t> value, uint32_t room)
        : block(EnvRequestHeader::kSize + room, 0), length(static_cast<uint32_t>(value.size()))
    {
        StoreLittleEndian<uint32_t>(block.data(), 2);
        StoreLittleEndian<uint32_t>(block.data() + 4, operation);
        // The block holds the address of this object's own length member, and the device writes
        // the result size through it. A copied or moved request would still point at the old
        // object.
        StoreLittleEndian<uint64_t>(block.data() + 12, reinterpret_cast<uintptr_t>(&length));
        StoreLittleEndian<uint32_t>(block.data() + 20, static_cast<uint32_t>(block.size()));
        std::strncpy(reinterpret_cast<char*>(block.data() + EnvRequestHeader::kNameOffset), name, 15);
        // Nothing checks the block's end here, so room must be at least the size of value.
        std::copy(value.begin(), value.end(), block.begin() + EnvRequestHeader::kDataOffset);
        // A read offers the whole room as its length; in the first test it goes in as 16 and comes
        // back as 2.
        if (operation == 1)
            length = room;
    }
    bool Send(WindowsOsDevice& device, uint32_t* actual)
    {
        return device.submitRequest(block.data(), block.size(), actual);
    }
    std::vector<uint8_t> Value() const
    {
        return {block.begin() + EnvRequestHeader::kDataOffset, block.begin() + EnvRequestHeader::kDataOffset + length};
    }
    std::vector<uint8_t> block;
    uint32_t length;
};

TEST_F(HealthTest, SimulatedRomVariablesReadWriteAndStayReadOnly)
{
    auto machine = UseMachine("rom-variable ZWHSTS bytes 01 02\nrom-variable ZWSBKT read-only text AB");
    WindowsOsDevice device;
    uint32_t actual = 0;
    RomRequest read(1, "ZWHSTS", {}, 16);
    ASSERT_TRUE(read.Send(device, &actual));
    EXPECT_EQ(actual, 2u);
    EXPECT_EQ(read.Value(), (std::vector<uint8_t>{1, 2}));
    // One byte replaces a two-byte value: the variable then holds just 03, not 03 02.
    RomRequest write(2, "ZWHSTS", {3}, 1);
    EXPECT_TRUE(write.Send(device, nullptr));
    EXPECT_EQ(machine->health.romVariables.at("ZWHSTS").value, std::vector<uint8_t>{3});
    RomRequest locked(2, "ZWSBKT", {9}, 1);
    EXPECT_FALSE(locked.Send(device, nullptr));
    EXPECT_EQ(machine->health.romVariables.at("ZWSBKT").value, (std::vector<uint8_t>{'A', 'B'}));
    RomRequest missing(1, "ZWHRLM", {}, 16);
    EXPECT_FALSE(missing.Send(device, &actual));
    EXPECT_EQ(Journal("health-rom"),
              (std::vector<std::string>{"health-rom-read ZWHSTS = 01 02", "health-rom-write ZWHSTS = 03",
                                        "health-rom-write ZWSBKT error 13", "health-rom-read ZWHRLM error 2"}));
}

TEST_F(HealthTest, SimulatedEmptyRomVariableReadsAsNoBytes)
{
    UseMachine("rom-variable ZWHSTS");
    WindowsOsDevice device;
    // Starting at 99 shows that the count 0 was really written.
    uint32_t actual = 99;
    RomRequest read(1, "ZWHSTS", {}, 16);
    ASSERT_TRUE(read.Send(device, &actual));
    EXPECT_EQ(actual, 0u);
    EXPECT_EQ(Journal("health-rom"), (std::vector<std::string>{"health-rom-read ZWHSTS = "}));
}

}  // namespace
