/*
 * Checks how WindowsOsDevice turns request blocks into health driver calls and brings the replies
 * back. A block starts with a kind that selects its layout; the device checks it, builds the
 * driver's input, sends it and unpacks the answer into the block or the caller's buffer. The tests
 * script the driver's reply for a request code, submit a block and compare the bytes recorded by
 * the machine. They also cover the lifetime of replies the device owns, locking between threads,
 * and a machine without the driver.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "common/hwaccess/windowsosdevice.h"
#include "recordedmachine.h"

namespace {

const char kHealthMachine[] = R"(
health-driver
  version 3 1 4
  slot 00:1c.2 6
  slot 00:1d.0 255
end
refuse health-driver 0x72220 31
)";

// Answers a request with fixed reply bytes at the start of the output.
RequestScript Reply(std::vector<uint8_t> bytes, uint32_t status = 0)
{
    // The bytes are captured by copy because the script runs long after Reply has returned.
    return [bytes, status](const RecordedRequest& r, uint8_t* out, uint32_t& returned) {
        // A reply longer than the output is cut to fit, and the byte count reports what was really
        // copied: five bytes into an output of two gives 2.
        std::size_t n = std::min<std::size_t>(bytes.size(), r.outputSize);
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), out);
        returned = static_cast<uint32_t>(n);
        return status;
    };
}

class OsDeviceTest : public MachineTest {
protected:
    void SetUp() override { UseMachine(kHealthMachine); }

    static HealthRequest Request(uint32_t kind, uint32_t type = 0)
    {
        HealthRequest r;
        r.Set<HealthRequest::Kind>(kind);
        r.Set<HealthRequest::Type>(type);
        return r;
    }
};

TEST_F(OsDeviceTest, UnknownKindsAndOperationsSendNothing)
{
    WindowsOsDevice device;
    // Kinds 9 and 3 are refused outright, while kind 4 exists and is refused for its type, 2.
    HealthRequest nine = Request(9), three = Request(3), four = Request(4, 2);
    EventLogRequest event;
    StoreLittleEndian<uint32_t>(event.data() + 4, 7);
    // Three bytes cannot even hold the four-byte kind at the start of a block.
    uint8_t shortBlock[3] = {};
    EXPECT_FALSE(device.submitRequest(nine));
    EXPECT_FALSE(device.submitRequest(three));
    EXPECT_FALSE(device.submitRequest(four));
    EXPECT_FALSE(device.submitRequest(event.data(), event.size(), nullptr));
    EXPECT_FALSE(device.submitRequest(shortBlock, sizeof shortBlock, nullptr));
    HealthRequest one = Request(1);
    EXPECT_FALSE(device.submitRequest(one.data(), 40, nullptr)) << "a block shorter than its kind's layout";
    EXPECT_TRUE(Sent().empty());
}

TEST_F(OsDeviceTest, EventLogCallsCarryFunctionArgumentAndDataAndCopyTheReplyBack)
{
    struct Case {
        uint32_t operation, function;
        uint8_t status;
        uint32_t result;
        bool ok;
    };
    // Operations and functions do not run in parallel: operation 2 sends 0xE803 and operation 3
    // sends 0xE802. A call succeeds when the status byte is zero and the result is not, so 9
    // counts as success, while status 0x87 or result 0 fails.
    const Case cases[] = {
        {0, 0xE800, 0x00, 1, true}, {1, 0xE801, 0x00, 1, true},  {2, 0xE803, 0x00, 9, true},
        {3, 0xE802, 0x00, 1, true}, {1, 0xE801, 0x87, 1, false}, {1, 0xE801, 0x00, 0, false},
    };
    for (const Case& c : cases) {
        backend_.ClearRequests();
        // The reply has a 32-byte header followed by 256 data bytes, which is why the markers sit
        // at 32 and 287.
        std::vector<uint8_t> reply(288, 0);
        reply[1] = c.status;
        StoreLittleEndian<uint32_t>(reply.data() + 8, c.result);
        reply[32] = 0xd0;
        reply[287] = 0xd1;
        backend_.Script(kHealthDriverDevice, kHealthEventLogCode, Reply(reply));
        EventLogRequest r;
        StoreLittleEndian<uint32_t>(r.data() + 4, c.operation);
        StoreLittleEndian<uint32_t>(r.data() + 8, 0x1234);   // argument
        StoreLittleEndian<uint16_t>(r.data() + 12, 0x0102);  // first data word
        r.data()[12 + 255] = 0xee;
        WindowsOsDevice device;
        EXPECT_EQ(device.submitRequest(r.data(), r.size(), nullptr), c.ok) << c.operation;
        std::vector<RecordedRequest> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        const std::vector<uint8_t>& in = sent[0].input;
        ASSERT_EQ(in.size(), 288u);
        EXPECT_EQ(LoadLittleEndian<uint32_t>(in.data()), c.function);
        // The first data word is sent a second time in the header, widened to 32 bits, and the
        // argument moves from offset 8 of the block to offset 12.
        EXPECT_EQ(LoadLittleEndian<uint32_t>(in.data() + 8), 0x0102u);
        EXPECT_EQ(LoadLittleEndian<uint32_t>(in.data() + 12), 0x1234u);
        EXPECT_EQ(in[32], 0x02);
        EXPECT_EQ(in[287], 0xee);
        // The data comes back in the failing cases too, since these checks run for every row.
        EXPECT_EQ(r.data()[12], 0xd0);
        EXPECT_EQ(r.data()[12 + 255], 0xd1);
    }
}

TEST_F(OsDeviceTest, DataTableRequests)
{
    std::vector<uint8_t> command;
    backend_.Script(kHealthDriverDevice, kHealthDataTableCode,
                    [&](const RecordedRequest& r, uint8_t* out, uint32_t& returned) {
                        // Type 1504 carries a pointer to a separate 32-byte command block at
                        // offset 8. It is copied here so that the test can look at it once the
                        // call is over.
                        if (LoadLittleEndian<uint16_t>(r.input.data()) == 1504) {
                            auto* block = reinterpret_cast<const uint8_t*>(
                                static_cast<uintptr_t>(LoadLittleEndian<uint64_t>(r.input.data() + 8)));
                            command.assign(block, block + 32);
                            StoreLittleEndian<uint32_t>(out + 6, 0xabcd0042);
                        } else {
                            for (uint32_t i = 0; i < 8; ++i)
                                out[2 + i] = static_cast<uint8_t>(0xa0 + i);
                        }
                        returned = r.outputSize;
                        return 0u;
                    });
    WindowsOsDevice device;
    // The length picks the command, 0x206 for zero and 0x207 otherwise, and goes into the high
    // byte of the last word. Index 0x00030007 is split: 7 goes to offset 4, and 3 to offset 6,
    // which with length 5 becomes 0x0503.
    for (uint32_t length : {0u, 5u}) {
        // Built anew on each pass because the reply overwrites Index.
        HealthRequest r = Request(1, 1504);
        r.Set<HealthRequest::Index>(0x00030007);
        r.Set<HealthRequest::Length>(length);
        EXPECT_TRUE(device.submitRequest(r));
        ASSERT_EQ(command.size(), 32u);
        EXPECT_EQ(LoadLittleEndian<uint32_t>(command.data()), length == 0 ? 0x206u : 0x207u);
        EXPECT_EQ(LoadLittleEndian<uint16_t>(command.data() + 4), 0x0007);
        EXPECT_EQ(LoadLittleEndian<uint16_t>(command.data() + 6), length == 0 ? 0x0003 : 0x0503);
        EXPECT_EQ(r.Get<HealthRequest::Index>(), 0xabcd0042u);
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(LoadLittleEndian<uint16_t>(Sent().back().input.data() + 2), 32);
    }
    uint8_t reply[8] = {};
    HealthRequest table = Request(1, 77);
    table.Set<HealthRequest::Length>(6);
    // Each index travels as a single byte: 0x1ff is sent as 0xff, and 0x2ee as 0xee.
    table.Set<HealthRequest::Index>(0x1ff);
    table.Set<HealthRequest::SubIndex>(0x2ee);
    table.SetBufferPointer(reply);
    EXPECT_TRUE(device.submitRequest(table));
    // The reply's two leading bytes are not handed on, so the caller's first byte is the one at
    // offset 2.
    EXPECT_EQ(reply[0], 0xa0);
    EXPECT_EQ(reply[5], 0xa5);
    EXPECT_EQ(reply[6], 0x00) << "only the length asked for";
    ASSERT_FALSE(Sent().empty());
    const std::vector<uint8_t> in = Sent().back().input;
    EXPECT_EQ(in, (std::vector<uint8_t>{77, 0, 6, 0, 0, 0, 0, 0, 0xff, 0xee, 0, 0, 0, 0, 0, 0}));
    table.Set<HealthRequest::Length>(1023);
    EXPECT_FALSE(device.submitRequest(table)) << "more than a reply holds";
}

// The kind-2 block: header, then the value area.
std::vector<uint8_t> EnvBlock(uint32_t operation, const char* name, uint32_t* size, std::size_t valueRoom)
{
    // The header takes 40 bytes: the name field starts at 24 and has 16 bytes, and the value
    // follows.
    std::vector<uint8_t> block(40 + valueRoom, 0);
    StoreLittleEndian<uint32_t>(block.data(), 2);
    StoreLittleEndian<uint32_t>(block.data() + 4, operation);
    // The block holds only the address of the size, so the caller's variable must live as long as
    // the block is in use.
    StoreLittleEndian<uint64_t>(block.data() + 12, reinterpret_cast<uintptr_t>(size));
    std::strncpy(reinterpret_cast<char*>(block.data() + 24), name, 16);
    return block;
}

TEST_F(OsDeviceTest, EnvironmentVariableReadCutsToTheRequestedSizeAndNotesTheOverflow)
{
    std::vector<uint8_t> reply(264, 0);
    // The scripted reply gives the variable's real size at offset 4 and its value from offset 8.
    StoreLittleEndian<uint32_t>(reply.data() + 4, 20);
    for (int i = 0; i < 20; ++i)
        reply[8 + i] = static_cast<uint8_t>(i + 1);
    backend_.Script(kHealthDriverDevice, kHealthEnvReadCode, Reply(reply));
    // The note is written to the current directory; one left from an earlier run would be read in
    // place of the new one.
    std::remove("EVactualsize.txt");
    uint32_t size = 8, actual = 0;
    std::vector<uint8_t> block = EnvBlock(1, "BOOTORDER", &size, 32);
    WindowsOsDevice device;
    EXPECT_TRUE(device.submitRequest(block.data(), block.size(), &actual));
    // The two sizes stay apart: actual reports the 20 bytes the variable has, while size keeps the
    // 8 that were asked for and filled.
    EXPECT_EQ(actual, 20u);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(block[40], 1);
    EXPECT_EQ(block[47], 8);
    EXPECT_EQ(block[48], 0);
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().back().input, (std::vector<uint8_t>{'B', 'O', 'O', 'T', 'O', 'R', 'D', 'E', 'R', 0}));
    EXPECT_EQ(Sent().back().outputSize, 264u);
    std::ifstream note("EVactualsize.txt");
    std::string line;
    std::getline(note, line);
    // Only the start of the line is compared, because what follows "at : " is not fixed.
    EXPECT_EQ(line.rfind("EV name = BOOTORDER  Actual Size = 20  Requested Size =8  at : ", 0), 0u) << line;
    std::remove("EVactualsize.txt");

    // Without the size pointers nothing is sent.
    EXPECT_FALSE(device.submitRequest(block.data(), block.size(), nullptr));
    std::vector<uint8_t> noSize = EnvBlock(1, "X", nullptr, 8);
    EXPECT_FALSE(device.submitRequest(noSize.data(), noSize.size(), &actual));
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(OsDeviceTest, EnvironmentVariableWriteSendsSizeNameAndValue)
{
    backend_.Script(kHealthDriverDevice, kHealthEnvWriteCode, Reply({}));
    uint32_t size = 3;
    // The room of 800 is larger than both sizes tried below, so the refusal of 764 cannot come
    // from the caller's block.
    std::vector<uint8_t> block = EnvBlock(2, "LANG", &size, 800);
    block[40] = 'e', block[41] = 'n', block[42] = 'g';
    WindowsOsDevice device;
    EXPECT_TRUE(device.submitRequest(block.data(), block.size(), nullptr));
    ASSERT_FALSE(Sent().empty());
    const std::vector<uint8_t> in = Sent().back().input;
    ASSERT_EQ(in.size(), 264u);
    EXPECT_EQ(LoadLittleEndian<uint32_t>(in.data()), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(in.data() + 4)), "LANG");
    // The value starts at offset 260 of the driver's block, after the size and the name. A value
    // of 764 bytes would end at 260 + 764 = 1024, and that is already refused.
    EXPECT_EQ(in[260], 'e');
    EXPECT_EQ(in[262], 'g');
    EXPECT_EQ(size, 3u);
    size = 764;
    EXPECT_FALSE(device.submitRequest(block.data(), block.size(), nullptr)) << "more than the write block holds";
    size = 100;
    // A length of 100 leaves 60 bytes after the 40-byte header, too few for the 100 asked for.
    EXPECT_FALSE(device.submitRequest(block.data(), 100, nullptr)) << "more than the caller's block holds";
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(OsDeviceTest, ThresholdMustBeEchoed)
{
    // The second pass answers 91 where 90 was set, and the request must then fail.
    for (uint8_t echoed : {uint8_t{90}, uint8_t{91}}) {
        std::vector<uint8_t> reply(1024, 0);
        reply[2 + 9] = echoed;
        reply[2 + 10] = 1;
        reply[2 + 16] = 0x77;
        backend_.Script(kHealthDriverDevice, kHealthThresholdCode, Reply(reply));
        uint8_t record[17] = {};
        // Byte 2 comes back as 0 instead of 4 without harm, so the comparison does not cover the
        // whole record.
        record[2] = 4, record[9] = 90, record[10] = 1;
        HealthRequest r = Request(6);
        r.Set<HealthRequest::Length>(17);
        r.SetBufferPointer(record);
        WindowsOsDevice device;
        EXPECT_EQ(device.submitRequest(r), echoed == 90);
        // The driver's record is copied to the caller even when the echo does not match.
        EXPECT_EQ(record[16], 0x77);
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(Sent().back().input.size(), 17u);
    }
}

TEST_F(OsDeviceTest, SdrRepliesLiveInTheDeviceUntilItCloses)
{
    std::vector<uint8_t> reply(40, 0x3c);
    backend_.Script(kHealthDriverDevice, kHealthSdrInfoCode, Reply(reply));
    backend_.Script(kHealthDriverDevice, kHealthSdrExtensionCode, Reply({1, 2, 3}));
    WindowsOsDevice device;
    HealthRequest info = Request(7);
    ASSERT_TRUE(device.submitRequest(info));
    EXPECT_EQ(info.Get<HealthRequest::Length>(), 40u);
    // This memory belongs to the device, so it must not be read after Close.
    const uint8_t* area = info.BufferPointer();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area[39], 0x3c);
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().back().input, std::vector<uint8_t>(1024, 0));

    uint8_t ask[3] = {9, 8, 7};
    HealthRequest extension = Request(8);
    extension.Set<HealthRequest::Length>(3);
    extension.SetBufferPointer(ask);
    ASSERT_TRUE(device.submitRequest(extension));
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().back().input, (std::vector<uint8_t>{9, 8, 7}));
    // The pointer in the request is input and output: it goes in with the caller's bytes and comes
    // back pointing at the device's copy of the reply.
    EXPECT_NE(extension.BufferPointer(), ask);
    EXPECT_EQ(extension.BufferPointer()[2], 3);
    EXPECT_EQ(area[0], 0x3c) << "an earlier reply stays valid";

    backend_.Script(kHealthDriverDevice, kHealthSdrInfoCode, Reply({}, 5));
    HealthRequest failed = Request(7);
    failed.Set<HealthRequest::Length>(11);
    EXPECT_FALSE(device.submitRequest(failed));
    // A failed request leaves the length as it was and sets no pointer, so the caller cannot take
    // an old reply for a new one.
    EXPECT_EQ(failed.Get<HealthRequest::Length>(), 11u);
    EXPECT_EQ(failed.BufferPointer(), nullptr);
    device.Close();
    // Closing twice is allowed.
    device.Close();
}

TEST_F(OsDeviceTest, ControlByteAndTableRecordRequests)
{
    backend_.ClearScripts();
    backend_.Script(kHealthDriverDevice, kHealthControlByteCode, Reply({0}));
    WindowsOsDevice device;
    HealthRequest led = Request(4, 0);
    EXPECT_TRUE(device.submitRequest(led));
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().back().input, std::vector<uint8_t>{2});

    std::vector<uint8_t> reply(3, 0);
    reply[2] = 0x5e;
    backend_.Script(kHealthDriverDevice, kHealthDataTableCode, Reply(reply));
    TableRecordRequest get;
    get.Set<PackedField<uint32_t, 0>>(5);
    get.Set<TableRecordRequest::Operation>(0);
    get.Set<TableRecordRequest::SelectorA>(0x12);
    get.Set<TableRecordRequest::SelectorB>(0x3);
    // Selectors are cut to what the driver's bytes can hold: 0x12 and 0x3 share one byte as 0x32,
    // low digit from A and high digit from B; 0x144 becomes 0x44, and 0xFFFFFFFF becomes 0xff.
    get.Set<TableRecordRequest::SelectorC>(0x144);
    get.Set<TableRecordRequest::SelectorD>(0xFFFFFFFF);
    get.Set<TableRecordRequest::SelectorE>(7);
    get.Set<TableRecordRequest::SelectorF>(0xFFFFFFFF);
    get.Set<TableRecordRequest::SelectorG>(9);
    EXPECT_TRUE(device.submitRequest(get.data(), get.size(), nullptr));
    EXPECT_EQ(get.Get<TableRecordRequest::Value>(), 0x5e);
    ASSERT_FALSE(Sent().empty());
    const RecordedRequest sent = Sent().back();
    EXPECT_EQ(sent.input, (std::vector<uint8_t>{0xb9, 0x0b, 1, 0, 0, 0, 0, 0, 0x0a, 0x32, 0x44, 0xff, 0, 7, 0xff, 9}));
    // Two header bytes and the one value byte asked for.
    EXPECT_EQ(sent.outputSize, 3u);
}

TEST_F(OsDeviceTest, SlotNumbersAndVersionFromTheDriver)
{
    EXPECT_EQ(dvmGetPciSlotNumber(0, 0x1c, 2), 6);
    EXPECT_EQ(dvmGetPciSlotNumber(0, 0x1d, 0), 0) << "255: no slot known";
    // 0x3c & 0x1f is 0x1c, the device with slot 6.
    EXPECT_EQ(dvmGetPciSlotNumber(0, 0x3c, 2), 6) << "the device number is kept to 5 bits";
    ASSERT_FALSE(Sent().empty());
    // Device and function share a byte: (0x1c << 3) | 2 = 0xe2.
    EXPECT_EQ(Sent().back().input, (std::vector<uint8_t>{0, 0xe2, 0, 0}));
    backend_.Script(kHealthDriverDevice, kHealthSlotNumberCode, Reply({}, 1));
    // When the driver itself fails the answer is 255, whereas a slot it reports as 255 becomes 0.
    EXPECT_EQ(dvmGetPciSlotNumber(0, 0x1c, 2), 255);

    WindowsOsDevice device;
    uint16_t major = 0, minor = 0, build = 0;
    device.getWindowsHealthDriverVersion(&major, &minor, &build);
    EXPECT_EQ(major * 100 + minor * 10 + build, 314);
    backend_.Script(kHealthDriverDevice, kHealthVersionCode, Reply({}, 1));
    std::string log = CaptureLog([&] { device.getWindowsHealthDriverVersion(&major, &minor, &build); });
    // A failed query keeps the values of the last good one.
    EXPECT_EQ(major, 3);
    EXPECT_NE(log.find("Health driver Vesion query failed(1)!\n"), std::string::npos);
}

TEST_F(OsDeviceTest, AClosedDeviceSendsNothingAndSaysSo)
{
    WindowsOsDevice device;
    device.Close();
    HealthPortRecord record;
    EXPECT_FALSE(device.ReadPort(record));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(OsDeviceTest, RequestsFromTwoThreadsReachTheDriverOneAtATime)
{
    std::atomic<int> inside{0}, most{0};
    backend_.Script(kHealthDriverDevice, kHealthControlByteCode, [&](const RecordedRequest&, uint8_t*, uint32_t&) {
        // The count goes up on entry and down on exit, so a value above 1 means that two requests
        // were inside at once.
        most = std::max(most.load(), ++inside);
        // Gives the other thread a chance to enter, which would expose a missing lock.
        std::this_thread::yield();
        --inside;
        return 0u;
    });
    auto work = [] {
        // Each thread has a device of its own, so the lock has to be shared between devices.
        WindowsOsDevice device;
        for (int i = 0; i < 200; ++i) {
            HealthRequest r;
            r.Set<HealthRequest::Kind>(4);
            EXPECT_TRUE(device.submitRequest(r));
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(most.load(), 1);
}

// A data-table block carries its 16-byte request and then room for the reply header and
// the length its request asks; a block without that room is refused before it is read.
TEST_F(OsDeviceTest, ADataTableBlockWithoutRoomForItsReplyIsRefusedUnread)
{
    struct Case {
        std::size_t size;
        uint16_t asked;
        bool sent;
    };
    const std::vector<uint8_t> reply = {0xb9, 0x0b, 0x5e, 0x5f, 0x60};
    backend_.Script(kHealthDriverDevice, kHealthDataTableCode, Reply(reply));
    WindowsOsDevice device;
    // The room needed is 16 + 2 + the length asked. With 3 asked that makes 21, so 20 is refused
    // and 21 is sent; with 0 asked, 18 is enough and 16 is not.
    for (const Case& c : {Case{0, 0, false}, Case{3, 0, false}, Case{16, 0, false}, Case{18, 0, true},
                          Case{20, 3, false}, Case{21, 3, true}}) {
        SCOPED_TRACE(c.size);
        backend_.ClearRequests();
        // Exactly `size` bytes on the heap, so a read past them is seen under the sanitizer.
        std::unique_ptr<uint8_t[]> block(c.size != 0 ? new uint8_t[c.size]() : nullptr);
        // Shorter blocks have no complete length field at offset 2 to fill in.
        if (c.size >= 4)
            StoreLittleEndian<uint16_t>(block.get() + 2, c.asked);
        EXPECT_EQ(device.submitDataTableIoctl(block.get(), c.size), c.sent);
        if (!c.sent) {
            EXPECT_TRUE(Sent().empty());
            continue;
        }
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(Sent()[0].input.size(), 16u);
        EXPECT_EQ(Sent()[0].outputSize, c.asked + 2u);
        // The reply lands right behind the 16-byte request, header included: 2 bytes for size 18
        // and 5 for size 21.
        EXPECT_EQ(std::vector<uint8_t>(block.get() + 16, block.get() + c.size),
                  std::vector<uint8_t>(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(c.size - 16)));
    }
}

TEST(OsDeviceWithoutHealthDriverTest, NothingOpens)
{
    InFreshProcess([] {
        const ScopedMachine machine(DescribedMachine(""));
        EXPECT_FALSE(dvmIsHealthDriverPresent());
        // Without the driver the slot is 0, not the 255 that a failing driver gives.
        EXPECT_EQ(dvmGetPciSlotNumber(0, 0x1c, 2), 0);
        try {
            WindowsOsDevice device;
            ADD_FAILURE() << "opened";
        } catch (int e) {
            // The constructor reports the missing driver by throwing the int -1, so a handler for
            // std::exception would not catch it.
            EXPECT_EQ(e, -1);
        }
    });
}

}  // namespace
