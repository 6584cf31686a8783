/*
 * Runs the free functions that query the health driver against a simulated machine. UseMachine
 * describes the driver's replies in text lines; a test then calls a query and compares its result,
 * the caller's buffer, the requests seen in the journal, the pauses and the log. Where the raw
 * request matters, a recording facade is installed before the call. Further tests cover a driver
 * that refuses requests and one that is absent.
 */
#include <gtest/gtest.h>

#include <array>

#include "common/health/healthdataqueries.h"
#include "common/health/healthgateway.h"
#include "healthmachine.h"

namespace {

using Sent = RecordingFacade::Sent;

// HealthRequest fields, as sent.
constexpr std::size_t kType = 4, kIndex = 8, kSubIndex = 12, kLength = 16;

TEST_F(HealthTest, SpdByteReadPacksTheCallersBytesAndReturnsTheValueInByteZero)
{
    UseMachine("led-spd 0xa0001f 0x55");
    RecordingFacade& facade = RecordingFacade::Install();
    // Byte 0 is the sub-index on the way in, and bytes 2 and 3 make up the index: (160 << 16) | 31
    // = 0xa0001f, the address given to the machine above.
    std::array<uint8_t, 4> bytes = {7, 0, 160, 31};
    // On success the value replaces the sub-index in byte 0, here 7 by 0x55 = 85. The array must
    // be filled again before the next read, as is done below.
    EXPECT_EQ(dvmGetSPDByte(bytes.data()), 1u);
    EXPECT_EQ(bytes, (std::array<uint8_t, 4>{85, 0, 160, 31}));
    ASSERT_EQ(facade.sent.size(), 1u);
    const Sent& s = facade.sent[0];
    EXPECT_EQ(s.kind(), 1u);
    EXPECT_EQ(s.field(kType), 1504u);
    EXPECT_EQ(s.field(kIndex), (160u << 16) | 31u);
    EXPECT_EQ(s.field(kSubIndex), 7u);
    EXPECT_EQ(s.field(kLength), 0u) << "length 0 reads";
    EXPECT_EQ(Journal("health-led-spd"), std::vector<std::string>{"health-led-spd read 0xa0001f = 0x55"});
    bytes = {7, 0, 161, 31};
    EXPECT_EQ(dvmGetSPDByte(bytes.data()), 0u) << "the driver knows no such byte";
    EXPECT_EQ(bytes[0], 7) << "left as it was";
}

TEST_F(HealthTest, SpdByteWriteCarriesTheCallersValue)
{
    UseMachine("led-spd 0xa0001f 0x55");
    // 0x00 and 0x01 are among the values because they could be mistaken for a flag or an absent
    // value. In a write, byte 0 carries the value instead of a sub-index.
    for (uint8_t value : {0x2a, 0x00, 0x01, 0xff}) {
        const std::array<uint8_t, 4> write = {value, 0, 160, 31};
        EXPECT_EQ(dvmSetSPDByte(write.data()), 1u);
        std::array<uint8_t, 4> read = {0, 0, 160, 31};
        EXPECT_EQ(dvmGetSPDByte(read.data()), 1u);
        EXPECT_EQ(read[0], value) << "the value written is the value read back";
    }
    EXPECT_EQ(
        Journal("health-led-spd write"),
        (std::vector<std::string>{"health-led-spd write 0xa0001f = 0x2a", "health-led-spd write 0xa0001f = 0x0",
                                  "health-led-spd write 0xa0001f = 0x1", "health-led-spd write 0xa0001f = 0xff"}));
}

TEST_F(HealthTest, LedStatusReadsWithTheSelectorsSubIndex)
{
    UseMachine("led-spd 6 0x03");
    RecordingFacade& facade = RecordingFacade::Install();
    // Selector 0 asks with sub-index 8, the other two with 4, so 200 is accepted like 1. Requests
    // pile up in the recording, hence the look at the last one.
    for (auto [selector, subIndex] : {std::pair<uint8_t, uint32_t>{0, 8}, {1, 4}, {200, 4}}) {
        uint8_t status = 0;
        EXPECT_TRUE(dvmGetHealthLEDStatus(selector, &status));
        EXPECT_EQ(status, 3);
        ASSERT_FALSE(facade.sent.empty());
        EXPECT_EQ(facade.sent.back().field(kIndex), 6u);
        EXPECT_EQ(facade.sent.back().field(kSubIndex), subIndex);
        EXPECT_EQ(facade.sent.back().field(kLength), 0u);
    }
    EXPECT_TRUE(Journal("health-led-spd write").empty()) << "a status query never writes";
}

TEST_F(HealthTest, SpdInfoIndicatorAndSdrRepliesAreCopiedWhole)
{
    // A table line gives the request type, the index, the sub-index and then the reply bytes in
    // hexadecimal. A star stands for any value in its place.
    UseMachine(
        "table 1706 2 3 11 22 33\n"
        "table 1501 1 * 44 55 66 77\n"
        "sdr-info 01 02 03\n"
        "sdr-extension 0a 0b 0c 0d");
    std::array<uint8_t, 638> spd{};
    // The filler 0xee shows which bytes a call has written. The first call replaces all 638,
    // though the table supplies only three; the failed call leaves the filler in place.
    spd.fill(0xee);
    EXPECT_EQ(dvmGetSPDInfo(2, 3, spd.data()), 1u);
    EXPECT_EQ(spd[0], 0x11);
    EXPECT_EQ(spd[2], 0x33);
    EXPECT_EQ(spd[3], 0x00) << "the whole zero-filled reply";
    EXPECT_EQ(spd[637], 0x00);
    spd.fill(0xee);
    EXPECT_EQ(dvmGetSPDInfo(2, 4, spd.data()), 0u);
    EXPECT_EQ(spd[0], 0xee) << "not written without an answer";

    std::array<uint8_t, 3> indicator{};
    // The caller's length decides how much is copied: three of four bytes here, and below five for
    // a reply of three, where the remainder is zero.
    EXPECT_TRUE(dvmGetIndicatorInfo(indicator.data(), 3));
    EXPECT_EQ(indicator, (std::array<uint8_t, 3>{0x44, 0x55, 0x66}));

    std::array<uint8_t, 5> info{};
    info.fill(0xee);
    EXPECT_TRUE(dvmGetSdrInfo(info.data(), 5));
    EXPECT_EQ(info, (std::array<uint8_t, 5>{1, 2, 3, 0, 0})) << "past the reply's length: zero";

    const std::array<uint8_t, 3> request = {0x20, 0x21, 0x22};
    std::array<uint8_t, 2> extension{};
    EXPECT_TRUE(dvmGetSdrExtension(request.data(), 3, extension.data(), 2));
    EXPECT_EQ(extension, (std::array<uint8_t, 2>{0x0a, 0x0b}));
    EXPECT_EQ(Journal("health-sdr-extension"), std::vector<std::string>{"health-sdr-extension 20 21 22 = 0a 0b 0c 0d"});
}

TEST_F(HealthTest, DataTypeTestsReadTheirByteAndAnswerFalseOnAFailedRequest)
{
    // Byte 1 is the only one set in the first reply, so it is what makes the answer true. The
    // second reply is all zero and gives false.
    UseMachine("table 1501 0 * 00 01 00 00 00\ntable 1503 0 * 00 00 00");
    EXPECT_TRUE(dvmTestDataType1501());
    EXPECT_FALSE(dvmTestDataType1503());
    // Setting up a machine again replaces the former one. Without table lines it refuses the
    // request.
    UseMachine("version 3 4 0");
    EXPECT_FALSE(dvmTestDataType1501()) << "refused: the buffer stays zero";
}

TEST_F(HealthTest, ResilientMemoryAreasAndTheirFailureLines)
{
    // The configuration reply holds little-endian numbers of four bytes: 4 at offset 0 and 2 at
    // offset 4. The tests below read them as the counts of modules and cartridges.
    UseMachine("table 1700 0 0 04 00 00 00 02 00 00 00\ntable 1701 0 0 09\ntable 1707 1 2 0c");
    std::array<uint8_t, 116> configuration{};
    std::array<uint8_t, 24> status{};
    std::array<uint8_t, 56> dimm{};
    EXPECT_TRUE(dvmGetRvcConfiguration(configuration.data()));
    EXPECT_EQ(configuration[0], 4);
    EXPECT_TRUE(dvmGetResMemStatus(status.data()));
    EXPECT_EQ(status[0], 9);
    EXPECT_TRUE(dvmGetResMemDimmStatus(dimm.data(), 1, 2));
    EXPECT_EQ(dimm[0], 0x0c);
    EXPECT_FALSE(dvmGetRvcConfiguration(nullptr));
    // No table line answers index 2 with sub-index 2, so the request fails, and the failure shows
    // both in the result and in the log.
    std::string log = CaptureHealthLog([&] { EXPECT_FALSE(dvmGetResMemDimmStatus(dimm.data(), 2, 2)); });
    EXPECT_NE(log.find("Bad ioctl call - Not supported!...dvmGetResMemDimmStatus line 3028\n"), std::string::npos)
        << log;
}

TEST_F(HealthTest, CartridgeNumbersUpToTheConfiguredCountPass)
{
    // The second number of the configuration, 2, is the limit, and the limit itself is accepted:
    // 0, 1 and 2 pass, 3 and 255 do not.
    UseMachine("table 1700 0 0 04 00 00 00 02 00 00 00\ntable 1705 * 0 5a");
    struct Case {
        uint8_t cartridge;
        bool accepted;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{255, false}}) {
        std::array<uint8_t, 60> cart{};
        // The journal grows through the loop, so only the difference tells whether this round sent
        // a status request. The limit is logged in each round, also for a rejected number, since
        // it must be known before the check.
        std::size_t before = Journal("health-table 1705").size();
        std::string log =
            CaptureHealthLog([&] { EXPECT_EQ(dvmGetResMemCartStatus(cart.data(), c.cartridge), c.accepted); });
        EXPECT_NE(log.find("Max number of cartridges: 2\n"), std::string::npos);
        EXPECT_EQ(Journal("health-table 1705").size() - before, c.accepted ? 1u : 0u)
            << "cartridge " << int(c.cartridge) << ": the status request only for a valid number";
        EXPECT_EQ(cart[0], c.accepted ? 0x5a : 0);
    }
}

// One scenario: the driver's tables, the expected result and the three values written through the
// pointers. thirdRequest says whether table 1702 is asked for.
struct DimmExCase {
    const char* name;
    const char* tables;
    bool result;
    int32_t flag, modules, cartridges;
    bool thirdRequest;
};

class DimmStatusExTest : public HealthTest, public ::testing::WithParamInterface<DimmExCase> {};

TEST_P(DimmStatusExTest, StatusConfigurationAndTheThirdTable)
{
    const DimmExCase& c = GetParam();
    UseMachine(c.tables);
    // 77 comes from none of the tables, so finding it afterwards means that the function did not
    // write that value.
    int32_t cartridges = 77, modules = 77, flag = 77;
    EXPECT_EQ(dvmGetResMemDimmStatusEx(&cartridges, &modules, &flag), c.result);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(modules, c.modules);
    EXPECT_EQ(cartridges, c.cartridges);
    EXPECT_EQ(Journal("health-table 1702").size(), c.thirdRequest ? 1u : 0u);
    EXPECT_EQ(Journal("open /dev/TkrHlth").size(), 2u) << "the availability test's, then one for all requests";
}

// GoogleTest finds this overload through the namespace of the type, so it must stay next to it.
// Failures then show the name of the case instead of its raw bytes.
void PrintTo(const DimmExCase& c, std::ostream* out)
{
    *out << c.name;
}

// In the first case the last byte of table 1711 is 02, and the answer is true without table 1702.
// In the second, one configured cartridge is reported as 0 with flag -1 after the third request;
// in the third, all 3 remain with flag 0. Refused requests leave the values untouched, yet table
// 1702 is still tried.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, DimmStatusExTest,
    ::testing::Values(DimmExCase{"ResidentFlagSet",
                                 "table 1711 0 0 01 00 00 00 00 02\ntable 1700 0 0 04 00 00 00 02 00 00 00", true, 0, 4,
                                 2, false},
                      DimmExCase{"ThirdTableClearsOneCartridge",
                                 "table 1711 0 0 01 00 00 00 00 00\ntable 1700 0 0 01 00 00 00 01 00 00 00\n"
                                 "table 1702 0xff 0 00 00 00 00 03 00 00 00",
                                 false, -1, 1, 0, true},
                      DimmExCase{"ThirdTableOtherwise",
                                 "table 1711 0 0 01 00 00 00 00 00\ntable 1700 0 0 01 00 00 00 03 00 00 00\n"
                                 "table 1702 0xff 0 01 00 00 00 03 00 00 00",
                                 false, 0, 1, 3, true},
                      DimmExCase{"NothingAnswers", "version 3 4 0", false, 77, 77, 77, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(HealthTest, ResidentMemoryAvailability)
{
    // Byte 0 set and the last byte clear counts as available. The reverse, just below, does not,
    // so the last byte alone is not enough. A refused request also answers false, but with a log
    // line.
    UseMachine("table 1711 0 0 01 00 00 00 00 00");
    EXPECT_TRUE(dvmIsResidentMemoryAvailable());
    UseMachine("table 1711 0 0 00 00 00 00 00 02");
    EXPECT_FALSE(dvmIsResidentMemoryAvailable());
    UseMachine("version 3 4 0");
    std::string log = CaptureHealthLog([] { EXPECT_FALSE(dvmIsResidentMemoryAvailable()); });
    EXPECT_NE(log.find("dvmIsResidentMemoryAvailable: submitIoctl failed\n"), std::string::npos);
}

TEST_F(HealthTest, WithoutTheDriverEveryQueryAnswersAtOnce)
{
    UseMachine("", "health-driver absent\n");
    // One buffer serves all the calls and has the size of the SPD area, the largest used in these
    // tests. Its content does not matter, as no request may reach a driver.
    std::array<uint8_t, 638> area{};
    uint8_t status = 0;
    int32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(dvmGetSPDInfo(0, 0, area.data()), 0u);
    EXPECT_EQ(dvmGetSPDByte(area.data()), 0u);
    EXPECT_EQ(dvmSetSPDByte(area.data()), 0u);
    EXPECT_FALSE(dvmGetHealthLEDStatus(0, &status));
    EXPECT_FALSE(dvmGetSdrInfo(area.data(), 4));
    EXPECT_FALSE(dvmGetSdrExtension(area.data(), 3, area.data(), 4));
    EXPECT_FALSE(dvmGetIndicatorInfo(area.data(), 4));
    EXPECT_FALSE(dvmTestDataType1501());
    EXPECT_FALSE(dvmTestDataType1503());
    EXPECT_FALSE(dvmGetRvcConfiguration(area.data()));
    EXPECT_FALSE(dvmGetResMemStatus(area.data()));
    EXPECT_FALSE(dvmGetResMemCartStatus(area.data(), 1));
    EXPECT_FALSE(dvmGetResMemDimmStatus(area.data(), 0, 0));
    EXPECT_FALSE(dvmGetResMemDimmStatusEx(&a, &b, &c));
    EXPECT_FALSE(dvmHealthKind3Op0(nullptr));
    EXPECT_FALSE(dvmHealthKind3Op1(0));
    EXPECT_FALSE(dvmHealthKind4Control(true));
    // This query answers true where the others answer false: without a driver nobody has to wait
    // for the memory.
    EXPECT_TRUE(dvmIsResidentMemoryAvailable()) << "no driver: nothing to wait for";
    EXPECT_FALSE(waitForHealthInit()) << "no device opens in either pass";
    EXPECT_TRUE(Sleeps().empty());
    EXPECT_TRUE(Journal("health-").empty());
}

TEST_F(HealthTest, ControlByteAndTheUnsupportedKind3)
{
    UseMachine("version 3 4 0");
    EXPECT_TRUE(dvmHealthKind4Control(true));
    EXPECT_TRUE(dvmHealthKind4Control(false));
    // True is sent as 1 and false as 2, so neither is sent as zero.
    EXPECT_EQ(Journal("health-control"), (std::vector<std::string>{"health-control 0x1", "health-control 0x2"}));
    EXPECT_FALSE(dvmHealthKind3Op0(nullptr));
    EXPECT_FALSE(dvmHealthKind3Op1(1));
}

// A driver's replies to table 7000 with the expected answer, the pauses in milliseconds in their
// order, and the number of requests sent.
struct InitCase {
    const char* name;
    const char* tables;
    bool answer;
    std::vector<int> sleeps;
    std::size_t requests;
};

void PrintTo(const InitCase& c, std::ostream* out)
{
    *out << c.name;
}

class InitWaitTest : public HealthTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitWaitTest, PassesAttemptsAndPauses)
{
    UseMachine(GetParam().tables);
    EXPECT_EQ(waitForHealthInit(), GetParam().answer);
    EXPECT_EQ(Sleeps(), GetParam().sleeps);
    EXPECT_EQ(Journal("health-table 7000").size(), GetParam().requests);
}

// The pauses of one full pass of four attempts. The longer ones follow a reply that says not
// ready, the shorter ones a request that brings no usable reply.
const std::vector<int> kTenSeconds4 = {10000, 10000, 10000, 10000};
const std::vector<int> kTenMs4 = {10, 10, 10, 10};

// There are up to two passes of four attempts, with a pause after each unsuccessful one. Several
// lines for one table are answered in turn, so ReadyAfter40s uses up a pass, 4 * 10 s, and
// succeeds with the fifth request. A single line is repeated: NoData and NeverReady run through
// all eight attempts and give false. A driver that refuses the request ends the wait after the
// first pass with true.
INSTANTIATE_TEST_SUITE_P(
    Drivers, InitWaitTest,
    ::testing::Values(
        InitCase{"ReadyAtOnce", "table 7000 0 * 01 01", true, {}, 1},
        InitCase{"ReadyAfter40s",
                 "table 7000 0 * 01 00\ntable 7000 0 * 01 00\ntable 7000 0 * 01 00\n"
                 "table 7000 0 * 01 00\ntable 7000 0 * 01 01",
                 true, kTenSeconds4, 5},
        InitCase{"Refused", "version 3 4 0", true, kTenMs4, 4},
        InitCase{"NoData", "table 7000 0 * 00 00", false, {10, 10, 10, 10, 10, 10, 10, 10}, 8},
        InitCase{
            "NeverReady", "table 7000 0 * 01 00", false, {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000}, 8}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
