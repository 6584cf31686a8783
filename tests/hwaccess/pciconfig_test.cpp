/*
 * Runs the PCI configuration accessors against a simulated machine built from an lspci dump, and
 * checks both the value that comes back and the raw request that reached the driver. The fixture
 * records requests, so a test calls an accessor and then compares the recorded code and input
 * bytes. Function 00:1f.3 is described with refusal status 5, which drives the error paths. The
 * last test brings its own machine, one with no kernel driver.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/hwaccess/driver.h"
#include "common/hwaccess/pciconfig.h"
#include "recordedmachine.h"

namespace {

class PciConfigTest : public MachineTest {
protected:
    void SetUp() override
    {
        UseMachine("pci-dump ../data/pci/tree-fujitsu-p8010.lspci\nfunction 00:1f.3\n  refuse 5\nend\n");
    }
};

struct ReadCase {
    const char* what;
    std::function<uint32_t()> read;
    // Byte offset of the register rounded down to a multiple of four, which is what the driver is
    // sent. Byte 0x0e goes out as 0x0c and is then picked out of the answer.
    uint8_t registerSent;
    uint32_t expected;
};

// Indexes count in units of the accessor's own width: word 2 is byte 4, and dword 64 is byte
// 0x100, of which the 8-bit register keeps 0.
TEST_F(PciConfigTest, ReadsAskForTheDwordThatHoldsTheRegister)
{
    // 00:00.0 of the dump: 86 80 00 2a 06 01 90 20 03 00 00 06 00 00 00 00 ...
    const ReadCase cases[] = {
        {"dword 0", [] { return dvmGetPciConfigDWORD(0, 0, 0, 0); }, 0x00, 0x2a008086},
        {"dword index 64 wraps to 0", [] { return dvmGetPciConfigDWORD(0, 0, 0, 64); }, 0x00, 0x2a008086},
        {"word 1 is the device id", [] { return dvmGetPciConfigWORD(0, 0, 0, 1); }, 0x00, 0x2a00},
        {"word 2 is the command", [] { return dvmGetPciConfigWORD(0, 0, 0, 2); }, 0x04, 0x0106},
        {"byte 0x0e is bits 16-23 of dword 3", [] { return dvmGetPciConfigBYTE(0, 0, 0, 0x0e); }, 0x0c, 0x00},
        {"byte 0x0b is the class", [] { return dvmGetPciConfigBYTE(0, 0, 0, 0x0b); }, 0x08, 0x06},
        {"byte 0x2e", [] { return dvmGetPciConfigBYTE(0, 0, 0, 0x2e); }, 0x2c, 0xf2},
    };
    for (const ReadCase& c : cases) {
        // Without this the second row would find two requests and fail the size check.
        backend_.ClearRequests();
        EXPECT_EQ(c.read(), c.expected) << c.what;
        std::vector<RecordedRequest> sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(sent[0].code, 0x220008u);
        EXPECT_EQ(sent[0].input, (std::vector<uint8_t>{0, 0, 0, c.registerSent, 0xff, 0xff, 0xff, 0xff})) << c.what;
    }
}

TEST_F(PciConfigTest, ARefusedReadIsTheDomainError)
{
    try {
        dvmGetPciConfigBYTE(0, 0x1f, 3, 0);
        ADD_FAILURE() << "no exception";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "PCI config space access via driver failed");
    }
}

TEST_F(PciConfigTest, WritesSendTheValuesBytesAtIndexTimesWidth)
{
    dvmSetPciConfigWORD(0, 0, 0, 2, 0x0507);
    dvmSetPciConfigBYTE(0, 0, 0, 0x0d, 0x40);
    udvmSetPciConfigDWORD(0, 0, 0, 0x45, 0x11223344);  // index 0x45 is byte 0x114, kept to 0x14
    std::vector<RecordedRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    const uint8_t expected[][6] = {{4, 2, 0x07, 0x05}, {0x0d, 1, 0x40}, {0x14, 4, 0x44, 0x33, 0x22, 0x11}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].code, 0x220030u);
        // The write block has one fixed size whatever the width: 8 leading bytes and room for 256
        // data bytes.
        ASSERT_EQ(sent[i].input.size(), 264u);
        EXPECT_EQ(sent[i].input[3], expected[i][0]);
        EXPECT_EQ(sent[i].input[4], expected[i][1]);
        EXPECT_EQ(sent[i].input[5], 0);
        for (unsigned b = 0; b < expected[i][1]; ++b)
            EXPECT_EQ(sent[i].input[8 + b], expected[i][2 + b]) << i;
        EXPECT_EQ(sent[i].input[8 + expected[i][1]], 0) << "bytes after the data are zero";
    }
    // Only the command half of the dword changed: the dump's 0x20900106 now reads 0x20900507, so
    // the writes did reach the simulated function.
    EXPECT_EQ(dvmGetPciConfigDWORD(0, 0, 0, 1), 0x20900507u);
}

TEST_F(PciConfigTest, ARefusedWriteIsOnlyLogged)
{
    std::string log = CaptureLog([] { dvmSetPciConfigWORD(0, 0x1f, 3, 2, 7); });
    // Cuts off whatever the log puts before the message. If the message is missing, find gives
    // npos and substr throws, which fails the test as well.
    EXPECT_EQ(log.substr(log.find("dvmSet")), "dvmSetPciConfigWORD - unable to write to pci config space\n");
}

TEST_F(PciConfigTest, SpaceTransfersAreLimitedTo256Bytes)
{
    uint8_t bytes[257] = {};
    EXPECT_EQ(DiagDriverGetPciSpace(bytes, 256, 0, 0, 0, 0), 0u);
    EXPECT_EQ(bytes[0x2f], 0x13);
    std::string log = CaptureLog([&] {
        EXPECT_EQ(DiagDriverGetPciSpace(bytes, 257, 0, 0, 0, 0), 1u);
        EXPECT_EQ(DiagDriverSetPciSpace(bytes, 257, 0, 0, 0, 0), 1u);
    });
    // Only the 256-byte read got as far as the driver; both 257-byte calls returned 1 before
    // sending a request.
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_NE(log.find("DiagDriverGetPciSpace trying to write too big a buffer\n"), std::string::npos);
    EXPECT_NE(log.find("DiagDriverSetPciSpace trying to write too big a buffer\n"), std::string::npos);
    // A refusal's status comes back and the destination keeps its bytes.
    bytes[0] = 0x5c;
    EXPECT_EQ(DiagDriverGetPciSpace(bytes, 4, 0, 0x1f, 3, 0), 5u);
    EXPECT_EQ(bytes[0], 0x5c);
}

TEST(PciConfigWithoutDriverTest, ReadsFailAndWritesThrowMinusOne)
{
    InFreshProcess([] {
        const ScopedMachine machine(DescribedMachine("kernel-driver absent\n"));
        EXPECT_THROW(dvmGetPciConfigDWORD(0, 0, 0, 0), std::domain_error);
        try {
            udvmSetPciConfigDWORD(0, 0, 0, 0, 1);
            ADD_FAILURE() << "no exception";
        } catch (int e) {
            // The write throws a plain int, which a handler for std::exception would not catch. A
            // write the driver refuses does not throw at all.
            EXPECT_EQ(e, -1);
        }
        uint8_t byte = 0;
        EXPECT_EQ(DiagDriverGetPciSpace(&byte, 1, 0, 0, 0, 0), 1u);
    });
}

}  // namespace
