// The simulated baseboard management controller: its block, its two doors (the IPMI
// driver's device and the health driver's pass-through) and the ROM variables it
// shares with the health driver.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/healthrequests.h"
#include "interfaces/imbentrypoints.h"
#include "interfaces/ipmipassthrough.h"
#include "machinefixture.h"
#include "standins/devicebackends.h"
#include "standins/linux/imbexchange.h"
#include "standins/sim/descriptionline.h"
#include "standins/sim/models/bmc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BmcModel, BlockFaultsNameTheirLine)
{
    struct Bad {
        const char* lines;
        const char* message;
    };
    // The numeric cases sit one past their limit: 0x100 is 256 against 255, 1000001 against
    // 1000000, 1025 against 1024. The variable name has 16 letters, one more than the 15 allowed.
    const Bad cases[] = {
        {"  colour blue\n", "test.machine:2: unknown key 'colour' in a bmc block"},
        {"  imb maybe\n", "test.machine:2: 'imb' is present or absent, not 'maybe'"},
        {"  answer 0x36 0x02\n", "test.machine:2: 'answer' takes"},
        {"  answer 0x100 0x02 0\n", "test.machine:2: '0x100' is above 255"},
        {"  busy 0x36 0x02 1000001 0xC0\n", "test.machine:2: '1000001' is above 1000000"},
        {"  short 0x36 0x02 1025\n", "test.machine:2: '1025' is above 1024"},
        {"  silent 0x36\n", "test.machine:2: 'silent' takes"},
        {"  rom-variable ABCDEFGHIJKLMNOP\n", "test.machine:2: a variable name has 1 to 15 characters"},
        {"  indicator-stuck 1\n", "test.machine:2: 'indicator-stuck' takes"},
    };
    for (const Bad& c : cases) {
        try {
            DescribedMachine(std::string("device bmc\n") + c.lines + "end\n");
            ADD_FAILURE() << c.lines << " was taken";
        } catch (const MachineFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// One pass-through request to the machine's health driver; the answer block in `reply`.
uint32_t PassThrough(SimMachine& machine, std::uint8_t netFunction, std::uint8_t command, const Bytes& data,
                     IpmiPassThroughBlock& reply, std::uint32_t& returned)
{
    // The caller keeps the machine, so this shared_ptr has a deleter that does nothing. It must
    // not outlive the call, which holds because the backend and the channel are local.
    auto machinePtr = std::shared_ptr<SimMachine>(&machine, [](SimMachine*) {});
    uint32_t error = 0;
    auto health = SimDeviceBackend(machinePtr).Open(kHealthDriverDevice, error);
    if (!health)
        return error;
    IpmiPassThroughBlock block;
    block.Set<IpmiPassThroughBlock::DataLength>(static_cast<std::uint16_t>(data.size()));
    block.Set<IpmiPassThroughBlock::NetFunction>(netFunction);
    block.Set<IpmiPassThroughBlock::Command>(command);
    std::copy(data.begin(), data.end(), block.Data());
    error = health->Control(kHealthIpmiCode, block.data(), static_cast<uint32_t>(kPassThroughHeader + data.size()),
                            reply.data(), reply.size(), returned);
    return error;
}

// Builds the 13-byte request that reads a ROM variable: subcommand 4, the count asked with its low
// byte first, then the name from byte 3. A count of 16 becomes 10 00.
Bytes RomRead(const char* name, std::uint16_t asked)
{
    Bytes data{4, static_cast<std::uint8_t>(asked), static_cast<std::uint8_t>(asked >> 8), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The name goes in without its terminator; the zeros already there follow it. Six letters fill
    // bytes 3 to 8, and a name may have at most ten to stay inside the vector.
    std::memcpy(data.data() + 3, name, std::strlen(name));
    return data;
}

TEST(BmcModel, TheHealthDriversWriteIsWhatTheControllerReads)
{
    // One variable is declared in each block, yet both land in the machine's single
    // health.romVariables, so either door reaches both.
    auto machine = DescribedMachine(
        "health-driver\n  rom-variable ZWHSTS bytes 01 02\nend\n"
        "device bmc\n  rom-variable ZWSBKT bytes 0a 0b 0c\nend\n");
    // The block's variable is the machine's: the health driver sees it.
    ASSERT_EQ(machine->health.romVariables.count("ZWSBKT"), 1u);
    IpmiPassThroughBlock reply;
    std::uint32_t returned = 0;
    ASSERT_EQ(PassThrough(*machine, 0x36, 0x02, RomRead("ZWSBKT", 2), reply, returned), 0u);
    // 4, status 0, the whole value's length 3, then the two bytes asked.
    EXPECT_EQ(reply.Get<IpmiPassThroughBlock::NetFunction>(), 0x37);
    // In an answer the Command field carries the completion code, and the net function is the
    // request's plus one, 0x36 to 0x37.
    EXPECT_EQ(reply.Get<IpmiPassThroughBlock::Command>(), 0x00);
    EXPECT_EQ(reply.Get<IpmiPassThroughBlock::DataLength>(), 6);
    EXPECT_EQ(returned, 10u);
    EXPECT_EQ(Bytes(reply.Data(), reply.Data() + 6), (Bytes{4, 0, 3, 0, 0x0a, 0x0b}));

    // A write through the health driver changes what the controller answers.
    uint32_t error = 0;
    auto health = SimDeviceBackend(machine).Open(kHealthDriverDevice, error);
    ASSERT_TRUE(health);
    // The write block has the name at byte 4 and the value at byte 260, so one byte of value makes
    // 261 bytes.
    Bytes write(260 + 1, 0);
    write[0] = 1;  // value length
    std::memcpy(write.data() + 4, "ZWHSTS", 6);
    write[260] = 0x77;
    ASSERT_EQ(
        health->Control(kHealthEnvWriteCode, write.data(), static_cast<uint32_t>(write.size()), nullptr, 0, returned),
        0u);
    // Sixteen bytes are asked but one is stored, so one comes back. The length of 1 also shows
    // that the write replaced the old value 01 02 whole instead of overwriting its first byte.
    ASSERT_EQ(PassThrough(*machine, 0x36, 0x02, RomRead("ZWHSTS", 16), reply, returned), 0u);
    EXPECT_EQ(Bytes(reply.Data(), reply.Data() + 5), (Bytes{4, 0, 1, 0, 0x77}));

    // Unknown variable: status 1. A malformed request: the command's completion codes.
    ASSERT_EQ(PassThrough(*machine, 0x36, 0x02, RomRead("NOSUCH", 16), reply, returned), 0u);
    EXPECT_EQ(Bytes(reply.Data(), reply.Data() + 4), (Bytes{4, 1, 0, 0}));
    // This request stops after the count, before any name, and is turned down by a completion code
    // while the call itself still succeeds.
    ASSERT_EQ(PassThrough(*machine, 0x36, 0x02, {4, 1, 0}, reply, returned), 0u);
    EXPECT_EQ(reply.Get<IpmiPassThroughBlock::Command>(), 0xC7);
    Bytes otherSub = RomRead("ZWHSTS", 1);
    otherSub[0] = 5;
    ASSERT_EQ(PassThrough(*machine, 0x36, 0x02, otherSub, reply, returned), 0u);
    EXPECT_EQ(reply.Get<IpmiPassThroughBlock::Command>(), 0xCC);
    // Requests nobody answers: invalid command.
    ASSERT_EQ(PassThrough(*machine, 0x06, 0x01, {}, reply, returned), 0u);
    EXPECT_EQ(reply.Get<IpmiPassThroughBlock::Command>(), 0xC1);
    EXPECT_EQ(returned, 4u);
}

TEST(BmcModel, ThePassThroughRefusesWhatItCannotCarry)
{
    auto machine = DescribedMachine("health-driver\nend\ndevice bmc\n  silent 0x06 0x01\nend\n");
    IpmiPassThroughBlock reply;
    std::uint32_t returned = 0;
    EXPECT_EQ(PassThrough(*machine, 0x06, 0x01, {}, reply, returned), static_cast<uint32_t>(ETIMEDOUT));
    uint32_t error = 0;
    auto health = SimDeviceBackend(machine).Open(kHealthDriverDevice, error);
    ASSERT_TRUE(health);
    // A count beyond the bytes given, an answer area smaller than the block.
    IpmiPassThroughBlock block;
    block.Set<IpmiPassThroughBlock::DataLength>(9);
    // Eight input bytes are the 4-byte header and 4 of data, fewer than the 9 the block claims.
    EXPECT_EQ(health->Control(kHealthIpmiCode, block.data(), 8, reply.data(), reply.size(), returned),
              static_cast<uint32_t>(EINVAL));
    // The count goes back to 0 so that the next two calls can be refused for their sizes alone:
    // 511 is one below the 512-byte block, 513 one above.
    block.Set<IpmiPassThroughBlock::DataLength>(0);
    EXPECT_EQ(health->Control(kHealthIpmiCode, block.data(), 4, reply.data(), 511, returned),
              static_cast<uint32_t>(EINVAL));
    EXPECT_EQ(health->Control(kHealthIpmiCode, block.data(), 513, reply.data(), reply.size(), returned),
              static_cast<uint32_t>(EINVAL));
    // Without a controller the driver has no pass-through.
    auto bare = DescribedMachine("health-driver\nend\n");
    EXPECT_EQ(PassThrough(*bare, 0x06, 0x01, {}, reply, returned), static_cast<uint32_t>(EOPNOTSUPP));
}

// The 600 bytes after the completion code are more than the block's data area holds. The call
// still succeeds; the cut shows only in the count, which is the area's full size.
TEST(BmcModel, ThePassThroughCutsALongAnswerToItsBlock)
{
    std::string bytes;
    for (int i = 0; i < 600; ++i)
        bytes += " 5a";
    auto machine = DescribedMachine("health-driver\nend\ndevice bmc\n  answer 0x06 0x02 0x00" + bytes + "\nend\n");
    IpmiPassThroughBlock reply;
    std::uint32_t returned = 0;
    ASSERT_EQ(PassThrough(*machine, 0x06, 0x02, {}, reply, returned), 0u);
    EXPECT_EQ(reply.Get<IpmiPassThroughBlock::DataLength>(), kPassThroughData);
    EXPECT_EQ(returned, kPassThroughSize);
}

TEST(BmcModel, TheImbDeviceAnswersAsTheKernelsIpmiDevice)
{
    TempPath journal("bmc.trace");
    auto machine = DescribedMachine("device bmc\n  answer 0x06 0x01 0x00 20 81\n  silent 0x06 0x02\nend\n");
    // The journal is set before the device is opened because its first expected line is the
    // opening itself.
    machine->SetTrace(journal.path());
    uint32_t error = 0;
    auto imb = SimDeviceBackend(machine).Open(kImbDevice, error);
    ASSERT_TRUE(imb);
    // The request begins with the command, has the net function fourth and ends with the data
    // pointer and its length.
    const imb::Request getDeviceId{0x01, 0x20, 0, 0x06, 0, nullptr, 0};
    std::uint8_t answer[16] = {};
    // The length goes in as the room in the answer buffer and comes out as the number of bytes
    // written there.
    int length = sizeof answer;
    std::uint8_t code = 0xEE;
    ASSERT_EQ(ExchangeImbRequest(*imb, getDeviceId, 400, answer, &length, &code), imb::kOk);
    EXPECT_EQ(code, 0x00);
    EXPECT_EQ(Bytes(answer, answer + length), (Bytes{0x20, 0x81}));
    // The answer is cut to the room offered.
    length = 1;
    ASSERT_EQ(ExchangeImbRequest(*imb, getDeviceId, 400, answer, &length, &code), imb::kOk);
    EXPECT_EQ(length, 1);
    // A silent controller is a time-out, at once.
    const imb::Request silent{0x02, 0x20, 0, 0x06, 0, nullptr, 0};
    length = sizeof answer;
    EXPECT_EQ(ExchangeImbRequest(*imb, silent, 400, answer, &length, &code), imb::kTimedOut);
    // The second exchange is journalled with both bytes although only one was handed out, so the
    // cut is made after the controller has answered.
    EXPECT_EQ(ReadLines(journal.path()),
              (std::vector<std::string>{"open /dev/Imb ok", "bmc 0x6 0x1 = 0x7 0x0 20 81",
                                        "bmc 0x6 0x1 = 0x7 0x0 20 81", "bmc 0x6 0x2 silent"}));

    auto absent = DescribedMachine("device bmc\n  imb absent\nend\n");
    EXPECT_FALSE(SimDeviceBackend(absent).Open(kImbDevice, error));
    EXPECT_EQ(error, static_cast<uint32_t>(ENOENT));
}

}  // namespace
