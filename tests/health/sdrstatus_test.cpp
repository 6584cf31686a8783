/*
 * Checks how single bytes of an SDR extension record become on/off answers, state and flag, and
 * under which conditions the record is requested at all. Extension renders chosen bytes as a line
 * of the machine description, the dvm functions read them back through the simulated driver, and
 * the journal shows the requests that went out. Tests that reach the IPMI or UID light functions
 * with a driver present first pass the machine to ShareWithLibraries.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/health/managementstatus.h"
#include "healthmachine.h"

namespace {

// An SDR extension reply of 64 bytes with the given bytes set.
std::string Extension(std::vector<std::pair<int, int>> set)
{
    // Bytes not named stay zero. The index is used unchecked, so it must lie between 0 and
    // kSdrExtensionSize - 1.
    std::vector<int> bytes(kSdrExtensionSize, 0);
    for (auto [at, value] : set)
        bytes[at] = value;
    std::string line = "sdr-extension";
    char pair[4];
    for (int b : bytes) {
        std::snprintf(pair, sizeof pair, " %02x", b);
        line += pair;
    }
    return line;
}

class SdrStatusTest : public HealthTest {};

// A supply needs bit 0 in both byte 42 and byte 47: 0x01 passes, while 0xFE, which has all the
// other bits, does not. For indicators only byte 42 is set, and the cases agree with a test of bit
// 2: 0x04 and 0xFF are on, 0x03 is off.
TEST_F(SdrStatusTest, PowerSuppliesAndIndicatorsByTheirStatusBytes)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> bytes;
        std::uint32_t kind;
        bool on;
    };
    const Case cases[] = {
        {"supply present with its feature", {{42, 0x01}, {47, 0x01}}, kSdrPowerSupply, true},
        {"supply present without its feature", {{42, 0x01}, {47, 0xFE}}, kSdrPowerSupply, false},
        {"supply absent", {{42, 0xFE}, {47, 0x01}}, kSdrPowerSupply, false},
        {"indicator 0x04", {{42, 0x04}}, 5, true},
        {"indicator 0x03", {{42, 0x03}}, 5, false},
        {"indicator kind 6", {{42, 0xFF}}, 6, true},
        {"indicator kind 7", {{42, 0x04}}, 7, true},
        {"kind 4 is no device", {{42, 0xFF}, {47, 0xFF}}, 4, false},
        {"kind 8 is no device", {{42, 0xFF}, {47, 0xFF}}, 8, false},
        {"the neighbours do not count", {{41, 0xFF}, {43, 0xFF}, {46, 0xFF}, {48, 0xFF}}, kSdrPowerSupply, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case installs its own machine, and the single request expected below relies on the
        // journal starting afresh with it.
        UseMachine(Extension(c.bytes));
        EXPECT_EQ(dvmGetSdrDeviceStatus(0x1234, c.kind), c.on);
        // The request names the record by its id's low byte.
        ASSERT_EQ(Journal("health-sdr-extension").size(), 1u);
        // With position 0, rfind can match only at the start, so this is a prefix test that leaves
        // the reply bytes out. Of id 0x1234 just 34 is sent.
        EXPECT_EQ(Journal("health-sdr-extension")[0].rfind("health-sdr-extension 02 34 00 = ", 0), 0u);
    }
}

TEST_F(SdrStatusTest, StateAndFlagBytes)
{
    // State is byte 11 taken whole, while the flag keeps only the top bit of byte 12: 0xFF gives
    // 0x80 and 0x7F gives 0x00.
    UseMachine(Extension({{11, 0x5A}, {12, 0xFF}}));
    std::uint8_t state = 1, flag = 1;
    EXPECT_TRUE(dvmGetSdrDeviceState(7, state, flag));
    EXPECT_EQ(state, 0x5A);
    EXPECT_EQ(flag, 0x80);
    UseMachine(Extension({{11, 0x01}, {12, 0x7F}}));
    EXPECT_TRUE(dvmGetSdrDeviceState(7, state, flag));
    EXPECT_EQ(state, 0x01);
    EXPECT_EQ(flag, 0x00);
}

TEST_F(SdrStatusTest, ARecordThatCannotBeReadAnswersFalseWithZeroedOutputs)
{
    UseMachine("version 4 0 0");  // no SDR extension: the driver refuses it
    // Starting at 9 shows that a failed call clears both outputs and does not leave the caller's
    // old values in place.
    std::uint8_t state = 9, flag = 9;
    EXPECT_FALSE(dvmGetSdrDeviceState(7, state, flag));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(dvmGetSdrDeviceStatus(7, kSdrPowerSupply));
    EXPECT_FALSE(dvmGetSdrDeviceStatus(7, 5));
}

TEST_F(SdrStatusTest, WithoutTheHealthDriverNothingIsAsked)
{
    UseMachineWithoutDriver();
    std::uint8_t state = 9, flag = 9;
    EXPECT_FALSE(dvmGetSdrDeviceState(7, state, flag));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(dvmGetSdrDeviceStatus(7, kSdrPowerSupply));
    EXPECT_FALSE(dvmIsUidLedOn(7));
    std::uint8_t extension[kSdrExtensionSize] = {};
    EXPECT_FALSE(dvmGetIpmiDeviceSdrExtension("Power Supply 1", extension));
    EXPECT_TRUE(Journal("health-").empty());
}

TEST_F(SdrStatusTest, TheUidLightNeedsIpmi)
{
    ShareWithLibraries(UseMachine(Extension({{42, 0x04}})));  // lit, but the machine has no IPMI interface
    EXPECT_FALSE(dvmIsUidLedOn(7));
    EXPECT_TRUE(Journal("health-sdr").empty());
}

TEST_F(SdrStatusTest, ADeviceOfTheIpmiSummaryByItsExactName)
{
    // Marks at bytes 0 and 63 show that the record is copied from its first byte to its last.
    auto machine = UseMachine(Extension({{0, 0x11}, {42, 0x04}, {63, 0x3F}}),
                              "ipmi-device \"Power Supply 1\" 300\n"
                              "ipmi-device \"UID Light\" 5\n"
                              "ipmi-device \"UID Light\" 9\n");
    ShareWithLibraries(machine);
    std::uint8_t extension[kSdrExtensionSize] = {};
    ASSERT_TRUE(dvmGetIpmiDeviceSdrExtension("UID Light", extension));
    EXPECT_EQ(extension[0], 0x11);
    EXPECT_EQ(extension[42], 0x04);
    EXPECT_EQ(extension[63], 0x3F);
    // The first of two records of that name; 300 goes out as its low byte.
    EXPECT_TRUE(dvmGetIpmiDeviceSdrExtension("Power Supply 1", extension));
    std::uint8_t untouched[kSdrExtensionSize];
    // A name that is not found must leave the buffer alone; the 0xAB fill would reveal a cleared
    // one.
    std::fill(std::begin(untouched), std::end(untouched), 0xAB);
    EXPECT_FALSE(dvmGetIpmiDeviceSdrExtension("uid light", untouched)) << "the letter case counts";
    EXPECT_FALSE(dvmGetIpmiDeviceSdrExtension("UID", untouched));
    EXPECT_FALSE(dvmGetIpmiDeviceSdrExtension("", untouched));
    EXPECT_EQ(untouched[0], 0xAB);
    const auto sent = Journal("health-sdr-extension");
    // Five lookups but two requests: the three unknown names are settled from the summary without
    // asking for a record.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].substr(0, 32), "health-sdr-extension 02 05 00 = ");
    // 300 is 0x12C, hence 2c.
    EXPECT_EQ(sent[1].substr(0, 32), "health-sdr-extension 02 2c 00 = ");
}

// The light's record lit, on a machine with an IPMI interface; `diagconfig` and
// `sysconf` as the test's files give them (empty: none).
struct UidCase {
    const char* what;
    // Placed in byte 42 of the record.
    uint8_t status;
    // This and sysconf are dereferenced to test for empty text, so neither may be null.
    const char* diagconfig;
    const char* sysconf;
    bool on;
    std::size_t requests;  // of the record's extension
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of UidCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const UidCase& c, std::ostream* os)
{
    *os << c.what;
}

class UidLight : public SdrStatusTest, public ::testing::WithParamInterface<UidCase> {};

TEST_P(UidLight, OnlyIpmiSystemsWithoutAConfiguredLightOutsideTheFactory)
{
    const UidCase& c = GetParam();
    if (*c.diagconfig != 0)
        WriteFile("diagconfig.xml", c.diagconfig);
    if (*c.sysconf != 0)
        WriteFile("sysconf.xml", c.sysconf);
    // The bmc device is what gives this machine its IPMI interface; the test above without one
    // gets no light even though the record is lit.
    ShareWithLibraries(UseMachine(Extension({{42, c.status}}), "device bmc\nend\n"));
    EXPECT_EQ(dvmIsUidLedOn(0x21), c.on);
    EXPECT_EQ(Journal("health-sdr-extension 02 21 00").size(), c.requests);
}

// The last two cases have the same lit byte 0x04 as the first, yet expect false and no request:
// the factory mark and the configured light are decided before the record is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, UidLight,
    ::testing::Values(UidCase{"lit", 0x04, "", "", true, 1}, UidCase{"dark", 0x03, "", "", false, 1},
                      UidCase{"factory", 0x04, "<diag><factory/></diag>", "", false, 0},
                      UidCase{"a light in the configuration", 0x04, "",
                              "<SYSCONF><SYSTEM key=\"A2B3\"><APPARATUS desc=\"UID light\"/></SYSTEM></SYSCONF>", false,
                              0}));

}  // namespace
