/*
 * Tests port reads and writes of one, two and four bytes over the kernel driver, and over the
 * health driver when the kernel driver is absent. The kernel path refuses the CMOS ports 0x70 and
 * 0x71 with a PmrError, while the health path carries them. A read that the driver itself refuses
 * is logged and gives 0.
 */
#include <gtest/gtest.h>

#include "common/foundation/pmrerror.h"
#include "common/hwaccess/portio.h"
#include "recordedmachine.h"

namespace {

// The health driver is present here as well, so the kernel codes seen in the first test also show
// which driver is preferred.
const char kPorts[] = R"(
port 0x80 1 0x12
port 0xcf8 4 0x80001234
port 0x70 2 0x0b0a
health-driver
end
)";

class PortIoTest : public MachineTest {
protected:
    void SetUp() override { UseMachine(kPorts); }
};

TEST_F(PortIoTest, KernelRequestsCarryPortWidthAndValue)
{
    EXPECT_EQ(IoportInBYTE(0x80), 0x12u);
    // A word read of the four-byte port gives its low half.
    EXPECT_EQ(IoportInWORD(0xcf8), 0x1234u);
    EXPECT_EQ(IoportInDWORD(0xcf8), 0x80001234u);
    IoportOutWORD(0x80, 0xbeef);
    std::vector<RecordedRequest> sent = backend_.Requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].code, 0x22000Cu);
    // Port in eight bytes, width in four, value in four, low byte first; a read sends a value of
    // 0.
    EXPECT_EQ(sent[0].input, (std::vector<uint8_t>{0x80, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sent[3].code, 0x220010u);
    EXPECT_EQ(sent[3].input, (std::vector<uint8_t>{0x80, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xef, 0xbe, 0, 0}));
    // The word write sent ef be, and the byte read finds the low one.
    EXPECT_EQ(IoportInBYTE(0x80), 0xefu);
}

TEST_F(PortIoTest, CmosPortsAreRefusedOnTheKernelPath)
{
    struct Case {
        std::function<void()> access;
        const char* caption;
    };
    const Case cases[] = {
        {[] { IoportInBYTE(0x70); }, "IoportIn: portaddr:0x70\n"},
        {[] { IoportIn(0x71, 4); }, "IoportIn: portaddr:0x71\n"},
        {[] { IoportOutBYTE(0x71, 0x8f); }, "IoportOut: portaddr:0x71 value:0x8f\n"},
    };
    for (const Case& c : cases)
        ExpectRefusal(c.access, c.caption);
    // The refusal comes from the port code itself, before a driver is asked.
    EXPECT_TRUE(backend_.Requests().empty());
}

TEST_F(PortIoTest, ARefusedReadGivesZeroAndIsLogged)
{
    // Keeps the same ports and adds a refusal with status 1 for the kernel driver's read code
    // only.
    backend_.UseMachine(DescribedMachine(std::string(kPorts) + "refuse kernel-driver 0x22000C 1\n"));
    std::string log = CaptureLog([] { EXPECT_EQ(IoportInBYTE(0x80), 0u); });
    EXPECT_NE(log.find("portio: IoportIn(): PmrDeviceIoControl(IOCTL_READ_IO_PORT...) failure. Return = 1\n"),
              std::string::npos)
        << log;
}

TEST(PortIoWithoutKernelDriverTest, TheHealthDriverCarriesPortsCmosIncluded)
{
    InFreshProcess([] {
        RecordedMachine backend;
        backend.UseMachine(DescribedMachine(std::string(kPorts) + "kernel-driver absent\n"));
        // The port holds 0x0b0a, so a byte read gives 0x0a.
        EXPECT_EQ(IoportInBYTE(0x70), 0x0au);
        IoportOutBYTE(0x80, 0x34);
        EXPECT_EQ(IoportInBYTE(0x80), 0x34u);
        std::vector<RecordedRequest> sent = backend.Requests();
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0].code, 0x720D0u);
        // The port starts at byte 1 and the value at byte 5, unlike the kernel request, which has
        // them at bytes 0 and 12.
        EXPECT_EQ(sent[0].input, (std::vector<uint8_t>{1, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(sent[1].code, 0x720D4u);
        EXPECT_EQ(sent[1].input[5], 0x34);

        backend.UseMachine(DescribedMachine("kernel-driver absent\n"));
        EXPECT_EQ(IoportInDWORD(0xcf8), 0u) << "neither driver";
    });
}

}  // namespace
