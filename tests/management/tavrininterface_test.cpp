// The channel interface against the simulated management processor.
#include "common/management/tavrininterface.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/platform/waitclock.h"
#include "common/platform/windowsnamedsemaphore.h"
#include "interfaces/packedblock.h"
#include "simprocessor.h"
#include "support/fakewaitclock.h"

namespace {

// Port 0x1205 answers 0x08, a value that the I/O-bits lines in these tests do not use for the same
// input, so a result tells which path was taken. Lines in `extra` must end with a newline, as
// "end" follows them directly.
std::string Processor(unsigned generation, unsigned major, unsigned minor, const std::string& extra = "",
                      unsigned application = 0)
{
    return "port 0x1205 1 0x08\n"
           "device management-processor\n  generation " +
           std::to_string(generation) + "\n  firmware " + std::to_string(major) + " " + std::to_string(minor) +
           "\n  application " + std::to_string(application) + "\n" + extra + "end\n";
}

TEST(TavrinInterface, WithoutAProcessorTheProbeAnswersAtOnce)
{
    // Pauses are counted from here on, so a probe that wrongly retried would also show in the wait
    // clock's count.
    CountSleeps();
    LoadBuiltLibraries();  // the stand-in, with no simulated machine: no processor
    const auto start = std::chrono::steady_clock::now();
    TavrinInterface mp;
    // Only the semaphore, which other test processes may hold for a moment, is waited for;
    // the bound leaves room for a loaded machine, far below the retries' pauses.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(mp.HasIOBitsAccess());
    EXPECT_EQ(mp.GetFirmwareMajor(), 0u);
    EXPECT_EQ(mp.GetFirmwareMinor(), 0u);
    EXPECT_EQ(mp.GetHardwareGeneration(), 0u);
    EXPECT_EQ(mp.GetChannelHandle(), nullptr);
}

// What a processor reports and the answers the interface must derive from it. The versions are
// sent in decimal, so a minor of 0x1A is written as 26.
struct Capability {
    unsigned generation, major, minor, application;
    bool ioBits, app4, app4Major2, level126, level128;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case, where it
// would otherwise show the raw bytes of the struct.
void PrintTo(const Capability& c, std::ostream* os)
{
    *os << "gen" << c.generation << "_fw" << c.major << "_" << c.minor << "_app" << c.application;
}

class TavrinCapability : public ::testing::TestWithParam<Capability> {};

TEST_P(TavrinCapability, GenerationAndFirmwareBoundaries)
{
    const Capability& c = GetParam();
    SimProcessor sim = UseMachine(Processor(c.generation, c.major, c.minor, "", c.application));
    // The default constructor queries the processor, so the getters below only return what it
    // stored. It must also have closed its channel, which the last check confirms.
    TavrinInterface mp;
    EXPECT_EQ(mp.HasIOBitsAccess(), c.ioBits);
    EXPECT_EQ(mp.GetHardwareGeneration(), c.generation);
    EXPECT_EQ(mp.GetFirmwareMajor(), c.major);
    EXPECT_EQ(mp.GetFirmwareMinor(), c.minor);
    EXPECT_EQ(mp.IsApplication4(), c.app4);
    EXPECT_EQ(mp.IsApplication4Major2(), c.app4Major2);
    EXPECT_EQ(mp.IsFirmwareLevel126(), c.level126);
    EXPECT_EQ(mp.IsFirmwareLevel128(), c.level128);
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, TavrinCapability,
                         ::testing::Values(Capability{2, 1, 29, 0, false, false, false, false, false},
                                           Capability{2, 1, 30, 0, true, false, false, false, false},
                                           Capability{2, 2, 0, 0, true, false, false, false, false},
                                           Capability{1, 9, 9, 0, false, false, false, false, false},
                                           Capability{3, 1, 0x19, 0, true, false, false, false, false},
                                           Capability{3, 1, 0x1A, 0, true, false, false, true, false},
                                           Capability{3, 1, 0x1C, 0, true, false, false, true, true},
                                           Capability{4, 1, 0, 4, true, true, false, true, true},
                                           Capability{4, 2, 0, 4, true, true, true, true, true},
                                           Capability{4, 2, 0, 5, true, false, true, false, false},
                                           Capability{4, 1, 0x1B, 3, true, false, false, true, false}),
                         [](const auto& param) {
                             const Capability& c = param.param;
                             return "gen" + std::to_string(c.generation) + "_fw" + std::to_string(c.major) + "_" +
                                    std::to_string(c.minor) + "_app" + std::to_string(c.application);
                         });

TEST(TavrinInterface, ExchangeFailuresReportTheirStatus)
{
    SimProcessor sim = UseMachine(Processor(3, 2, 0, "  fault send-full 1 0x72\n  fault close 1\n"));
    // Constructing with a value does not query the processor, so the single close fault is still
    // there for the first exchange below.
    TavrinInterface mp(7);
    EXPECT_EQ(mp.GetInitValue(), 7);
    // A close failure after a good reply fails the command.
    kvap::GetStatusRequest status(kvap::kGetStatus);
    kvap::GetStatusReply statusReply;
    // The reply is already filled in when closing the channel fails. The caller gets an error
    // result and valid reply fields at the same time, so the result has to be checked and not the
    // contents.
    EXPECT_NE(mp.SendKVAPPacket(statusReply, status), 0u);
    EXPECT_EQ(statusReply.Get<kvap::getstatus::HardwareGeneration>(), 3u);
    // A full send queue ends the exchange after one send, without re-creation.
    kvap::I2cPacket request(kvap::kI2c), reply;
    const std::size_t before = sim.model->Requests().size();
    // The request count stays the same because the refused send never reached the processor, and
    // no channel is left behind.
    EXPECT_EQ(mp.SendKVAPPacket(reply, request), 20u);
    EXPECT_EQ(mp.GetChannelHandle(), nullptr);
    EXPECT_EQ(sim.model->Requests().size(), before);
    // Both faults are used up, and the same object exchanges normally again: a failed command
    // leaves no state that blocks the next one.
    EXPECT_EQ(mp.SendKVAPPacket(statusReply, status), 0u);
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

TEST(TavrinInterface, ChannelCreationIsRetried)
{
    SimProcessor sim = UseMachine(Processor(3, 2, 0, "  fault create 5\n"));
    TavrinInterface mp(0);
    kvap::GetStatusRequest request(kvap::kGetStatus);
    kvap::GetStatusReply reply;
    EXPECT_EQ(mp.SendKVAPPacket(reply, request), 0u);  // the sixth try creates it
    // Five failed creations mean five pauses of at least 2000 ms, 10 s in all on the counted
    // clock.
    EXPECT_GE(SleptMs(), 5u * 2000u);
}

// Five failures are survived in the test above, ten are not. When the tries run out, the handle
// stays null and no request is sent.
TEST(TavrinInterface, ChannelCreationGivesUp)
{
    SimProcessor sim = UseMachine(Processor(3, 2, 0, "  fault create 10\n"));
    TavrinInterface mp(0);
    kvap::GetStatusRequest request(kvap::kGetStatus);
    kvap::GetStatusReply reply;
    EXPECT_NE(mp.SendKVAPPacket(reply, request), 0u);
    EXPECT_EQ(mp.GetChannelHandle(), nullptr);
    EXPECT_TRUE(sim.model->Requests().empty());
}

TEST(TavrinInterface, RepliesAreJudgedByTheInterfacesRule)
{
    // A reply without the reply bit is taken whatever its sequence; a stale reply is
    // passed over for the answer behind it; a reply that claims more than its buffer is not taken.
    SimProcessor sim = UseMachine(Processor(3, 2, 0,
                                            "  fault no-reply-bit 1 0x02\n  fault wrong-sequence 1 0x02\n"
                                            "  fault stale-reply 1 0x72\n  fault bad-size 1 0x88\n"));
    TavrinInterface mp(0);
    kvap::GetStatusRequest request(kvap::kGetStatus);
    request.SetSequence(0x10);
    kvap::GetStatusReply reply;
    EXPECT_EQ(mp.SendKVAPPacket(reply, request), 0u);
    // The request went out with 0x10, so 0x11 shows that a reply with another sequence was
    // accepted.
    EXPECT_EQ(reply.sequence(), 0x11);
    kvap::I2cPacket i2c(kvap::kI2c), i2cReply;
    i2c.SetSequence(0x20);
    EXPECT_EQ(mp.SendKVAPPacket(i2cReply, i2c), 0u);
    // The request's own sequence: the stale reply in front of it was skipped and not returned.
    EXPECT_EQ(i2cReply.sequence(), 0x20);
    kvap::IoBitsPacket io(kvap::kIoBits), ioReply;
    EXPECT_NE(mp.SendKVAPPacket(ioReply, io), 0u);
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

TEST(TavrinInterface, GpiPortThroughPortsOrIoBits)
{
    {
        UseMachine(Processor(2, 1, 0, "  io-bits 2 5 0x01\n"));  // firmware too old: ports
        TavrinInterface mp;
        // If this does not hold, the read below would go through the processor and return 0x01,
        // and would test nothing about the ports.
        ASSERT_FALSE(mp.HasIOBitsAccess());
        // The index is added to the base, 0x1200 + 0x05 = 0x1205, the port that holds 0x08.
        EXPECT_EQ(mp.ReadGpiPort(0x05, 0x1200), 0x08);
    }
}

TEST(TavrinInterface, IoBitsOperationsAndIndices)
{
    SimProcessor sim =
        UseMachine(Processor(3, 2, 0, "  io-bits 2 5 0x01\n  io-bits 3 0x25 0x03\n  io-bits 10 5 0x0a\n"));
    TavrinInterface mp;
    ASSERT_TRUE(mp.HasIOBitsAccess());
    EXPECT_EQ(mp.ReadGpiPort(0x05, 0x1200), 0x01);
    // Operation 3 passes its index on unchanged, so the simulator's entry is at 0x25. Operation 10
    // reduces the same 0x25 to 5 and finds its entry there.
    EXPECT_EQ(mp.ReadPortOp3(0x25, 0x1200), 0x03);   // unmasked
    EXPECT_EQ(mp.ReadPortOp10(0x25, 0x1200), 0x0a);  // masked to 5
    mp.WriteGpoPort(0x13, 0x1200, 0x44);
    ASSERT_FALSE(sim.model->Requests().empty());
    const auto& last = sim.model->Requests().back();
    // The write goes out as operation 4 with its index reduced from 0x13 to 3, and the value is in
    // byte 27.
    EXPECT_EQ(LoadLittleEndian<std::uint32_t>(last.data() + 8), 4u);
    EXPECT_EQ(LoadLittleEndian<std::uint32_t>(last.data() + 12), 3u);
    EXPECT_EQ(last[27], 0x44);
    try {
        mp.ReadMemIdByte(9);
        ADD_FAILURE() << "an unknown index read";
    } catch (const PmrError& e) {
        EXPECT_EQ(e.caption, "IO bits access : bad index");
    }
}

// The same damaged result for two generations: the older one returns the reply with its count of
// bad packets, and from generation 3 on the call throws instead.
struct Loopback {
    unsigned generation;
    bool fails;
};

class TavrinLoopback : public ::testing::TestWithParam<Loopback> {};

TEST_P(TavrinLoopback, DamagedPacketsFailFromGenerationThree)
{
    UseMachine(Processor(GetParam().generation, 2, 0, "  loopback 0 1 10 10 2 0\n"));
    TavrinInterface mp;
    if (GetParam().fails) {
        EXPECT_THROW(mp.TestNetworkLoopback(1, 10), PmrError);
    } else {
        EXPECT_EQ(mp.TestNetworkLoopback(1, 10).Get<kvap::loopback::Bad>(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Generations, TavrinLoopback, ::testing::Values(Loopback{2, false}, Loopback{3, true}),
                         [](const auto& param) { return "gen" + std::to_string(param.param.generation); });

TEST(TavrinInterface, LoginAndItsLimits)
{
    UseMachine(Processor(3, 2, 0, "  login \"admin\" \"pw\" 1 2 3\n"));
    TavrinInterface mp;
    // A wrong password is an ordinary answer and gives false. A name or password of 25 characters
    // is refused with an exception.
    EXPECT_TRUE(mp.LoginLogoutWithPassword(1, "admin", "pw"));
    EXPECT_FALSE(mp.LoginLogoutWithPassword(1, "admin", "wrong"));
    EXPECT_THROW(mp.LoginLogoutWithPassword(1, std::string(25, 'a'), "pw"), std::invalid_argument);
    EXPECT_THROW(mp.LoginLogoutWithPassword(1, "admin", std::string(25, 'p')), std::invalid_argument);
}

TEST(TavrinInterface, EepromResetCliAndI2c)
{
    SimProcessor sim =
        UseMachine(Processor(3, 2, 0, "  eeprom 0a 0b\n  i2c-registers 1 0xa0 00 5a\n  i2c-power 2 0x40 0xe1 0x77\n"));
    TavrinInterface mp;
    // The one byte already in the vector shows that reading appends: 1 + 128 = 129 bytes, with the
    // EEPROM's first byte at index 1.
    std::vector<std::uint8_t> bytes{0xff};
    ASSERT_TRUE(mp.ReadBMuEeprom(bytes));
    ASSERT_EQ(bytes.size(), 129u);  // appended
    EXPECT_EQ(bytes[1], 0x0a);
    // Removes that marker byte so that the vector holds just the 128 bytes to write back. A vector
    // of 127 is refused further down.
    bytes.erase(bytes.begin());
    bytes[5] = 0x55;
    EXPECT_TRUE(mp.WriteBMuEeprom(bytes));
    EXPECT_EQ(sim.model->OwnEeprom()[5], 0x55);
    EXPECT_THROW(mp.WriteBMuEeprom(std::vector<std::uint8_t>(127)), std::out_of_range);
    EXPECT_TRUE(mp.ResetFactoryDefaultsUsers());
    EXPECT_TRUE(mp.SetCLI_Configuration(1, 2, 3, 4));

    EXPECT_TRUE(mp.isDsEepromInstall(1, 0xa0));
    EXPECT_FALSE(mp.isDsEepromInstall(1, 0xa2));
    std::uint8_t value = 0;
    // This call takes the device address first, while the neighbouring I2C calls take the engine
    // first.
    EXPECT_TRUE(mp.ReadI2cByte(0xa0, 1, 1, value));
    EXPECT_EQ(value, 0x5a);
    EXPECT_TRUE(mp.I2cWriteReadByte(1, 0xa0, {1}, value));
    EXPECT_EQ(value, 0x5a);
    EXPECT_EQ(mp.I2cQueryE1E1(2, 0x40), 0x77);
    // No device answers at 0x42. The query gives 0 and no error, so a caller cannot tell this from
    // a device that returns 0.
    EXPECT_EQ(mp.I2cQueryE1E1(2, 0x42), 0);
    EXPECT_THROW(mp.I2cWriteReadByte(1, 0xa0, std::vector<std::uint8_t>(33), value), std::invalid_argument);
    EXPECT_TRUE(mp.I2cSendA5(1, 0xa0, 0x11));
    ASSERT_FALSE(sim.model->Requests().empty());
    const auto& last = sim.model->Requests().back();
    // Two bytes are written: the fixed 0xA5, then the caller's value.
    EXPECT_EQ(last[23], 2);
    EXPECT_EQ(last[25], 0xA5);
    EXPECT_EQ(last[26], 0x11);
}

TEST(TavrinInterface, AssetTagNeedsTheSmbiosFeature)
{
    // This machine's SMBIOS document has no type 219: nothing is sent.
    SimProcessor sim = UseMachine(Processor(3, 2, 0, "  asset-tag \"T\"\n"));
    TavrinInterface mp;
    // The constructor has already sent requests of its own, so the test compares counts and does
    // not expect an empty list.
    const std::size_t before = sim.model->Requests().size();
    std::string tag;
    EXPECT_FALSE(mp.ReadAssetTagThrough_wOVA(tag));
    EXPECT_FALSE(mp.WriteAssetTagThrough_wOVA("X"));
    EXPECT_FALSE(mp.LockAssetTagThrough_wOVA(1));
    EXPECT_EQ(sim.model->Requests().size(), before);
}

// A BIOS area whose SMBIOS table says the BIOS offers the asset tag: a type 219 record
// with wOVA and UEFI-only boot, then the end-of-table record.
std::string AssetTagBios()
{
    // The entry point takes 0x1f bytes from 0xf0000, so a table at 0xf0020 does not overlap it.
    constexpr unsigned kEntry = 0xf0000, kTable = 0xf0020;
    std::vector<std::uint8_t> table(18, 0);
    table[0] = 219;
    table[1] = 18;
    table[16] = 0x01;
    table[17] = 0x04;
    // The first two zeros end the string set of the type 219 record. Then follows the end-of-table
    // record: type 127, length 4, handle 1 and its own two zeros. The table is 18 + 8 = 26 bytes
    // long.
    table.insert(table.end(), {0, 0, 127, 4, 1, 0, 0, 0});
    std::vector<std::uint8_t> entry(0x1f, 0);
    std::copy_n("_SM_", 4, entry.begin());
    entry[5] = 0x1f;
    entry[6] = 2;
    entry[7] = 4;
    std::copy_n("_DMI_", 5, entry.begin() + 0x10);
    // Table length, table address and number of records in the places the SMBIOS entry point gives
    // them. They have to match the table built above, or a reader would stop early or run past it.
    StoreLittleEndian<std::uint16_t>(entry.data() + 0x16, static_cast<std::uint16_t>(table.size()));
    StoreLittleEndian<std::uint32_t>(entry.data() + 0x18, kTable);
    StoreLittleEndian<std::uint16_t>(entry.data() + 0x1c, 2);
    auto bytes = [](unsigned at, const std::vector<std::uint8_t>& values) {
        std::string line = "memory-bytes " + std::to_string(at);
        char pair[4];
        for (std::uint8_t value : values) {
            // A space, two hex digits and the terminating zero fill the four characters exactly; a
            // byte value cannot need more.
            std::snprintf(pair, sizeof pair, " %02x", value);
            line += pair;
        }
        return line + "\n";
    };
    return "memory 0xf0000 0x10000\n" + bytes(kEntry, entry) + bytes(kTable, table);
}

// One way the processor can answer the three asset tag commands, and what the log must then
// contain.
struct AssetTagLog {
    const char* name;
    const char* processor;  // lines of the processor's description
    const char* error;      // the error text logged, or empty
    bool detail;            // whether the command's own line is logged
};

class TavrinAssetTagLog : public ::testing::TestWithParam<AssetTagLog> {};

TEST_P(TavrinAssetTagLog, TheCommandsLineFollowsTheReplysFieldsBeforeAnyErrorText)
{
    const AssetTagLog& c = GetParam();
    UseMachine(AssetTagBios() + Processor(3, 2, 0, std::string("  asset-tag \"OLD\"\n") + c.processor));
    TavrinInterface mp;
    // Switched on after the interface is constructed, so the log holds only the three commands
    // below.
    const bool was = ExchangeDebugEnabled(1);
    testing::internal::CaptureStderr();
    std::string tag;
    mp.WriteAssetTagThrough_wOVA("NEW");
    mp.ReadAssetTagThrough_wOVA(tag);
    mp.LockAssetTagThrough_wOVA(1);
    const std::string log = testing::internal::GetCapturedStderr();
    SetDebugEnabled(was);
    // One line for each of the three commands. All must appear when there was a reply, even one
    // with an error code, and none when the exchange itself failed.
    for (const char* detail : {"    AssetTagWritten: NEW\n", "    AssetTag read: ", "    AssetTagLock: 0x"}) {
        const std::size_t at = log.find(detail);
        EXPECT_EQ(at != std::string::npos, c.detail) << detail << "\n" << log;
        if (at == std::string::npos)
            continue;
        // Searches backwards from the command's line for the nearest reply field. The line end
        // after that field must be directly in front of the command's line, so nothing else may be
        // logged between them.
        const std::size_t fields = log.rfind("    FunctionSuccessful: 0x", at);
        ASSERT_NE(fields, std::string::npos) << detail;
        EXPECT_EQ(log.find('\n', fields) + 1, at) << detail << ": right after the reply's fields\n" << log;
        if (*c.error != '\0') {
            // The error text has to begin right where the command's line ends.
            EXPECT_EQ(log.find(c.error, at), log.find('\n', at) + 1) << detail << ": before the error\n" << log;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, TavrinAssetTagLog,
    ::testing::Values(AssetTagLog{"answered", "", "", true},
                      AssetTagLog{"error_code", "  asset-tag-error 0xffffffff\n", "BIOS Interface Timeout\n", true},
                      AssetTagLog{"exchange_failed", "  fault lost-reply 1000 0x0110\n", "", false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TavrinPlatDef, TableWalkAndRecords)
{
    SimProcessor sim = UseMachine(Processor(3, 2, 0,
                                            "  platdef-record 4 0x11 01\n  platdef-record 7 0x22 02 03\n"
                                            "  platdef-record 4 0x33 04\n"));
    TavrinInterface mp(0);
    // The 9 must be gone afterwards: the list is replaced, unlike the EEPROM bytes, which are
    // appended.
    std::vector<std::uint16_t> ids{9};
    ASSERT_TRUE(mp.GetAPMLDeviceRecordIDByType(4, ids));
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x11, 0x33}));
    ASSERT_TRUE(mp.GetAPMLDeviceRecordIDByType(0xFF, ids));
    // No record has type 0xFF. That still counts as success, and the single entry 0xFFFF stands
    // for "none", so callers must not take it for a record id.
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0xFFFF}));
    ASSERT_TRUE(mp.GetAPMLDeviceRecordIDByTypeAlt(7, ids));
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x22}));
    std::uint8_t record[128] = {};
    ASSERT_TRUE(mp.GetFanPWMDevicePlatDef(0x22, record));
    // The record's data starts at byte 4, after its header, so 02 03 are bytes 4 and 5.
    EXPECT_EQ(record[4], 0x02);
    EXPECT_TRUE(mp.PatchFanPWMPlatDefBit(0x22, 4, 3, true));
    EXPECT_TRUE(mp.PatchFanPWMPlatDef(0x22, 5, 0x99));
    ASSERT_TRUE(mp.GetFanPWMDevicePlatDef(0x22, record));
    // Setting bit 3 turns 0x02 into 0x0A; clearing bit 1 below leaves 0x08. The other bits of the
    // byte must survive both changes.
    EXPECT_EQ(record[4], 0x0A);
    EXPECT_EQ(record[5], 0x99);
    EXPECT_TRUE(mp.PatchFanPWMPlatDefBit(0x22, 4, 1, false));
    ASSERT_TRUE(mp.GetFanPWMDevicePlatDef(0x22, record));
    EXPECT_EQ(record[4], 0x08);
    EXPECT_FALSE(mp.GetFanPWMDevicePlatDef(0x44, record));
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

TEST(TavrinPlatDef, ALoopingListEnds)
{
    UseMachine(Processor(3, 2, 0,
                         "  platdef-record 4 0x11 01\n  platdef-record 4 0x22 02\n  platdef-record 4 0x33 03\n"
                         "  platdef-list-page 1\n  platdef-list-loops\n"));
    TavrinInterface mp(0);
    std::vector<std::uint16_t> ids;
    // The list never reports its end, so the call gives up and returns false. The ids found until
    // then stay in the vector, each of them once.
    EXPECT_FALSE(mp.GetAPMLDeviceRecordIDByTypeAlt(4, ids));
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x11, 0x22, 0x33}));
}

TEST(TavrinPlatDef, AZeroLengthRecordEndsTheWalk)
{
    // The raw record has type 4, length 0 and id 0x0022. With no length there is no way to step to
    // a following record, so the walk ends there, but the record itself is still listed and the
    // result is true.
    UseMachine(Processor(3, 2, 0, "  platdef-record 4 0x11 01\n  platdef-raw 04 00 22 00\n"));
    TavrinInterface mp(0);
    std::vector<std::uint16_t> ids;
    EXPECT_TRUE(mp.GetAPMLDeviceRecordIDByType(4, ids));
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x11, 0x22}));
}

// Five failing replies are made good by the sixth try; a sixth failure uses up the first try and
// its five retries, and the list stays empty.
struct ListFailures {
    unsigned failures;
    bool done;
};

class TavrinListRetries : public ::testing::TestWithParam<ListFailures> {};

TEST_P(TavrinListRetries, FiveRetriesThenFalse)
{
    UseMachine(Processor(
        3, 2, 0,
        "  platdef-record 4 0x11 01\n  fault reply-status " + std::to_string(GetParam().failures) + " 0x200\n"));
    TavrinInterface mp(0);
    std::vector<std::uint16_t> ids;
    EXPECT_EQ(mp.GetAPMLDeviceRecordIDByTypeAlt(4, ids), GetParam().done);
    EXPECT_EQ(ids.size(), GetParam().done ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Failures, TavrinListRetries, ::testing::Values(ListFailures{5, true}, ListFailures{6, false}),
                         [](const auto& param) { return std::to_string(param.param.failures); });

}  // namespace

namespace {

// The cross-process semaphore: a second process waits for an exchange in progress and
// is not stopped by a holder that dies.
std::string GetStatusProcessor()
{
    return Processor(3, 2, 0);
}

bool ChildExchangeSucceeds(pid_t child)
{
    int status = 0;
    // A child that was killed by a signal counts as failed, as does one that exits with another
    // code than 0.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs one exchange in a child process. The child inherits the simulated machine, so UseMachine
// must be called first.
pid_t ForkExchange()
{
    const pid_t child = fork();
    if (child == 0) {
        TavrinInterface mp(0);
        kvap::GetStatusRequest request(kvap::kGetStatus);
        kvap::GetStatusReply reply;
        const bool ok =
            mp.SendKVAPPacket(reply, request) == 0 && reply.Get<kvap::getstatus::HardwareGeneration>() == 3u;
        // The exit code carries the result, because a failed expectation in the child would not
        // reach the parent. _exit skips the test runner's cleanup and does not flush output
        // buffers copied from the parent.
        _exit(ok ? 0 : 1);
    }
    return child;
}

TEST(TavrinSemaphore, AnotherProcessWaitsForTheHolder)
{
    UseMachine(GetStatusProcessor());
    // An optional, so that the semaphore can be released at a chosen point by reset() and not only
    // at the end of the scope.
    std::optional<WindowsNamedSemaphore> held;
    // The name has to be the one the interface itself uses, otherwise the child would not be held
    // up at all.
    held.emplace("bmu_worp_semaphore", 300, true);
    const pid_t child = ForkExchange();
    ASSERT_GT(child, 0);
    // A real pause: time enough for a child that ignores the semaphore to finish and be noticed.
    // With WNOHANG, waitpid returns 0 as long as the child is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the exchange ran while the semaphore was held";
    held.reset();
    EXPECT_TRUE(ChildExchangeSucceeds(child));
}

TEST(TavrinSemaphore, AKilledHolderReleasesIt)
{
    UseMachine(GetStatusProcessor());
    // The holder writes one byte after it has the semaphore, and the parent reads it before
    // killing. Without this the kill could come too early and the test would pass with nothing
    // held.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        WindowsNamedSemaphore semaphore("bmu_worp_semaphore", 300, true);
        const char byte = 1;
        (void)!write(ready[1], &byte, 1);
        for (;;)
            pause();
    }
    ASSERT_GT(holder, 0);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    // SIGKILL cannot be caught, so no destructor in the holder runs and the semaphore is not
    // released by its own code. The wait after it makes sure that the process is gone before the
    // time is taken.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    TavrinInterface mp(0);
    kvap::GetStatusRequest request(kvap::kGetStatus);
    kvap::GetStatusReply reply;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(mp.SendKVAPPacket(reply, request), 0u);
    // Released, not waited out (300 s); other test processes may hold it a moment, and a
    // loaded machine is slow, so the bound is generous.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    close(ready[0]);
    close(ready[1]);
}

// Neither child is held back by the parent, so they compete for the semaphore. Both exchanges must
// succeed, whichever comes first.
TEST(TavrinSemaphore, TwoProcessesExchangeInTurn)
{
    UseMachine(GetStatusProcessor());
    const pid_t first = ForkExchange();
    const pid_t second = ForkExchange();
    EXPECT_TRUE(ChildExchangeSucceeds(first));
    EXPECT_TRUE(ChildExchangeSucceeds(second));
}

// A clock on which the channel's long pauses last a thousand times longer than asked;
// short ones (the semaphore's polls, while another test process holds it) pass as asked.
class SlowClock : public WaitClock {
public:
    std::uint64_t NowMs() override { return now_; }
    void Pause(std::uint32_t ms) override
    {
        // A pause of 2000 ms moves the clock by 2,000,000 ms, one of 999 ms by 999 ms. The factor
        // is applied in 64 bits because a long pause times 1000 would overflow 32.
        now_ += ms >= 1000 ? std::uint64_t{ms} * 1000 : ms;
        // A short real pause, so that polling the semaphore does not become a busy loop while
        // another process holds it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::uint64_t now_ = 0;
};

TEST(TavrinDeadline, AnExchangeStopsWaitingWhenItsTimeIsSpent)
{
    SimProcessor sim = UseMachine(Processor(3, 2, 0, "  fault create 5\n"));
    // Declared before the object that installs it, so it is destroyed after the clock has been
    // taken out of use.
    SlowClock clock;
    const ScopedWaitClock installed(&clock);
    TavrinInterface mp(0);
    kvap::GetStatusRequest request(kvap::kGetStatus);
    kvap::GetStatusReply reply;
    // Each creation retry would pause 2000 s on this clock: the first one passes the deadline.
    EXPECT_NE(mp.SendKVAPPacket(reply, request), 0u);
    // The deadline is not checked during a pause, so the time may go over the budget by one
    // creation pause, but not by a second.
    EXPECT_LE(clock.NowMs(), TavrinInterface::kExchangeBudgetMs + 2000u * 1000u);
    // With the same five faults the retry test succeeds on its sixth try. Here the time runs out
    // first, so no channel exists and nothing is sent.
    EXPECT_TRUE(sim.model->Requests().empty());
}

}  // namespace
