/*
 * Checks physical memory access on a simulated machine with a few small regions, over two driver
 * paths. Byte, word and dword accesses go to the kernel driver, and a refusal there becomes a
 * PmrError. Block reads use the health driver where there is one and otherwise map and unmap the
 * range through the kernel driver; they report failure as a count of 0. The last test takes both
 * drivers away.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "common/foundation/pmrerror.h"
#include "common/hwaccess/physicalmemory.h"
#include "recordedmachine.h"

namespace {

// The first region holds a recognisable four-byte pattern in a fill of 0x11, the read-only one
// exists to refuse writes, and the one at 0 receives the address that wraps.
const char kMemory[] = R"(
memory 0xf0000 0x100 fill 0x11
memory-bytes 0xf0010 5f 53 4d 5f
memory 0xe0000 0x10 read-only
memory 0x0 0x10
)";

class PhysicalMemoryTest : public MachineTest {
protected:
    void SetUp() override { UseMachine(kMemory); }
};

TEST_F(PhysicalMemoryTest, SmallAccessesThroughTheKernelDriver)
{
    EXPECT_EQ(dvmGetPhysicalDWORD(0xf0010), 0x5f4d535fu);
    // Starts one byte into the pattern, at an odd address: bytes 53 4d make 0x4d53.
    EXPECT_EQ(dvmGetPhysicalWORD(0xf0011), 0x4d53u);
    EXPECT_TRUE(dvmSetPhysicalWORD(0xf0020, 0xa55a));
    EXPECT_EQ(dvmGetPhysicalBYTE(0xf0021), 0xa5u);
    std::vector<RecordedRequest> sent = backend_.Requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].code, 0x22003Cu);
    // Eight address bytes, four length bytes and four value bytes, low byte first. A read leaves
    // the value zero.
    EXPECT_EQ(sent[0].input, (std::vector<uint8_t>{0x10, 0, 0x0f, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sent[2].code, 0x220040u);
    EXPECT_EQ(sent[2].input, (std::vector<uint8_t>{0x20, 0, 0x0f, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0x5a, 0xa5, 0, 0}));
}

TEST_F(PhysicalMemoryTest, RefusedAccessesThrowWithTheirText)
{
    struct Case {
        std::function<void()> access;
        std::string caption;
    };
    // EFAULT is an address outside the regions, EINVAL a length of 8, EACCES a write to the
    // read-only region. The second row shows that the full address is used: cut to 32 bits it
    // would be 0xe0001, which gives EACCES as in the last row.
    const Case cases[] = {
        {[] { dvmGetPhysicalDWORD(0x100000); }, "dvmGetPhysicalByte: addr:0x100000 Return=" + std::to_string(EFAULT) +
                                                    " lastError=" + std::to_string(EFAULT) + "\n"},
        {[] { dvmSetPhysicalBYTE(0x1000e0001, 1); },  // the text shows the low 32 bits
         "dvmSetPhysicalByte: addr:0xe0001 Return=" + std::to_string(EFAULT) + " lastError=" + std::to_string(EFAULT) +
             "\n"},
        {[] {
             uint8_t bytes[8] = {};
             dvmGetPhysicalByte(0xf0000, bytes, 8);
         },
         "dvmGetPhysicalByte: addr:0xf0000 Return=" + std::to_string(EINVAL) + " lastError=" + std::to_string(EINVAL) +
             "\n"},
        {[] { dvmSetPhysicalBYTE(0xe0001, 1); }, "dvmSetPhysicalByte: addr:0xe0001 Return=" + std::to_string(EACCES) +
                                                     " lastError=" + std::to_string(EACCES) + "\n"},
    };
    for (const Case& c : cases)
        ExpectRefusal(c.access, c.caption);
}

TEST_F(PhysicalMemoryTest, IomemAddsInThirtyTwoBits)
{
    IomemOut(0xfffffff0, 0x15, 0x77);  // wraps to 5
    EXPECT_EQ(IomemIn(0, 5), 0x77);
    // The same address makes dvmGetPhysicalDWORD throw, as the first refusal case shows; this call
    // turns the failure into 0.
    EXPECT_EQ(IomemIn(0x100000, 0), 0) << "a refused read gives 0";
}

TEST_F(PhysicalMemoryTest, BlockReadsPreferTheHealthDriver)
{
    uint8_t bytes[0x20] = {};
    // No health driver in this machine: the kernel driver maps the range.
    EXPECT_EQ(readPhysicalMemory(bytes, 0xf0000, sizeof bytes), sizeof bytes);
    EXPECT_EQ(bytes[0x10], 0x5f);
    std::vector<RecordedRequest> sent = backend_.Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, 0x220004u);
    EXPECT_EQ(sent[1].code, 0x22001Cu);
    EXPECT_EQ(sent[1].input, sent[0].output) << "unmapped as mapped";
    // The range would end at 0xf0110, past the region's end at 0xf0100, and no partial count comes
    // back.
    EXPECT_EQ(readPhysicalMemory(bytes, 0xf00f0, 0x20), 0u) << "beyond the region";

    // This call goes to the recorder and not through the fixture's own UseMachine, so the earlier
    // requests have to be cleared separately.
    backend_.UseMachine(DescribedMachine(std::string(kMemory) + "health-driver\nend\n"));
    backend_.ClearRequests();
    uint8_t more[0x100] = {};
    EXPECT_EQ(readPhysicalMemory(more, 0xf0000, sizeof more), sizeof more);
    EXPECT_EQ(more[0x13], 0x5f);
    // One byte too far: the read would need the byte at 0xf0100.
    EXPECT_EQ(readPhysicalMemory(more, 0xf0001, sizeof more), 0u) << "the health driver's read fails";
    sent = backend_.Requests();
    // One request for each read. The failed one was not tried again through the kernel driver,
    // whose map and unmap codes would appear here.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, 0x72154u);
    // The health request carries a 32-bit address, low byte first, where the kernel driver's small
    // accesses send 64 bits.
    EXPECT_EQ(sent[0].input, (std::vector<uint8_t>{0, 0, 0x0f, 0}));
    EXPECT_EQ(readPhysicalMemory(more, 0xf0000, uint64_t{1} << 32), 0u) << "longer than a health read can say";
}

TEST(PhysicalMemoryWithoutDriversTest, NothingIsReadAndNothingFails)
{
    InFreshProcess([] {
        RecordedMachine backend;
        backend.UseMachine(DescribedMachine(std::string(kMemory) + "kernel-driver absent\n"));
        // With no driver a dword read gives all ones, and the write below reports success although
        // nothing was sent.
        EXPECT_EQ(dvmGetPhysicalDWORD(0xf0010), 0xFFFFFFFFu);
        EXPECT_TRUE(dvmSetPhysicalDWORD(0xf0010, 0));
        EXPECT_EQ(IomemIn(0xf0000, 0x10), 0);
        uint8_t bytes[4] = {1, 2, 3, 4};
        EXPECT_EQ(readPhysicalMemory(bytes, 0xf0010, 4), 0u);
        EXPECT_EQ(bytes[0], 1);
        EXPECT_TRUE(backend.Requests().empty());
    });
}

}  // namespace
