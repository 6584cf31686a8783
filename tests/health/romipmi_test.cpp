// ROM variables read through IPMI and written with their read-back, against the
// simulated baseboard management controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/health/rom/romvariables.h"
#include "healthmachine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The machine's controller, holding the variables of `lines`.
std::string Bmc(const std::string& lines = "")
{
    // Each line in `lines` must bring its own newline, or the closing "end" would run into the
    // last one. With the default argument the block describes a controller without variables.
    return "device bmc\n" + lines + "end\n";
}

// The management processor's function whose systems carry IPMI through the health
// driver's pass-through.
const char kProcessorFunction[] =
    "function 00:1f.2\n  bytes 0x00 0a 1f 07 33\n  bytes 0x08 04\n  bytes 0x2c 0a 1f 09 33\nend\n";

// Shared helpers for the tests below: one builds the usual server, the other looks past the code
// under test into what the simulated machine stores.
class RomIpmiTest : public HealthTest {
protected:
    // A server with the health driver and the controller (each test a process of its own).
    std::shared_ptr<SimMachine> UseServer(const std::string& variables, const std::string& more = "")
    {
        // `more` goes in front of the controller's block as a block of its own, whereas
        // `variables` ends up inside it. Settings such as "imb absent" are therefore passed with
        // the variables.
        auto machine = UseMachine("version 3 4 0", more + Bmc(variables));
        ShareWithLibraries(machine);
        return machine;
    }
    Bytes Held(const std::shared_ptr<SimMachine>& machine, const std::string& name)
    {
        // Reads the simulation's storage directly, so a check of a write does not depend on the
        // read path. at() throws for an unknown name, which fails the test and adds no empty
        // variable.
        return machine->health.romVariables.at(name).value;
    }
};

TEST_F(RomIpmiTest, AReadThroughIpmiCopiesAtMostWhatWasAsked)
{
    UseServer("rom-variable ZWHDON text 12345\n");
    uint8_t area[8] = {};
    // The length works in both directions: it goes in as the room available and comes back as the
    // number of bytes copied.
    uint32_t length = sizeof area;
    ASSERT_TRUE(readRomEvIpmi("ZWHDON", area, &length));
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(Bytes(area, area + 6), (Bytes{'1', '2', '3', '4', '5', 0}));
    // Asking for less than the variable holds is a success with a shortened value: two of the five
    // bytes arrive, and nothing in the result tells that more exist.
    length = 2;
    uint8_t small[2] = {};
    ASSERT_TRUE(readRomEvIpmi("ZWHDON", small, &length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(Bytes(small, small + 2), (Bytes{'1', '2'}));
    length = sizeof area;
    EXPECT_FALSE(readRomEvIpmi("ZWHRLM", area, &length)) << "no such variable";
    // A failed read leaves the caller's length as it was, so the return value has to be checked
    // before the length is used.
    EXPECT_EQ(length, sizeof area);
    // The failed read is counted too: the request for the unknown name did reach the controller.
    EXPECT_EQ(Journal("bmc 0x36 0x2").size(), 3u);
}

TEST_F(RomIpmiTest, WithoutAnIpmiPathNothingIsReadAndNothingIsSaid)
{
    // The variable is declared outside any controller block, so the machine has it but offers no
    // IPMI road to it.
    auto machine = UseMachine("version 3 4 0\nrom-variable ZWHDON text 12345");
    ShareWithLibraries(machine);
    uint8_t area[8] = {};
    uint32_t length = sizeof area;
    std::string log = CaptureHealthLog([&] { EXPECT_FALSE(readRomEvIpmi("ZWHDON", area, &length)); });
    EXPECT_EQ(log.find("EV"), std::string::npos) << log;
    EXPECT_EQ(length, sizeof area);
}

// Each write against the variable as the machine holds it: `stored` (read-only when
// `locked`, so the driver refuses the write) and the answer.
struct WriteCase {
    // Label used in the test output; PrintTo writes it in place of the raw contents of the
    // structure.
    const char* what;
    const char* stored;
    bool locked;
    Bytes written;
    bool answer;
    // The length that writeRomEv leaves behind is that of the value read back, not of the value
    // written: with three bytes held and two written it is 3.
    uint32_t lengthAfter;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.what;
}

class RomWrite : public RomIpmiTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(RomWrite, TheReadBackDecides)
{
    const WriteCase& c = GetParam();
    // `stored` is the text of hex bytes placed in the machine's description, so "01 02" means a
    // value of two bytes.
    auto machine =
        UseServer(std::string("rom-variable ZWHPNM") + (c.locked ? " read-only" : "") + " bytes " + c.stored + "\n");
    uint32_t length = static_cast<uint32_t>(c.written.size());
    // The length is passed by address and overwritten by the read-back, which is why it is a local
    // copy and not the size of the case's own vector.
    std::string log = CaptureHealthLog([&] { EXPECT_EQ(writeRomEv("ZWHPNM", c.written.data(), &length), c.answer); });
    EXPECT_EQ(length, c.lengthAfter);
    EXPECT_NE(log.find("setting EV \nAbout to write ZWHPNM \n"), std::string::npos) << log;
    // The mismatch message must appear exactly when the answer is false, so both directions are
    // checked in one comparison.
    EXPECT_EQ(log.find(" EV read was not the same that was written \n") != std::string::npos, !c.answer) << log;
    if (!c.locked) {
        EXPECT_EQ(Held(machine, "ZWHPNM"), c.written);
    }
    // One write and one read-back are expected in every case, a refused write included: the
    // refusal does not end the call early.
    EXPECT_EQ(Journal("health-rom-write").size(), 1u);
    EXPECT_EQ(Journal("bmc 0x36 0x2").size(), 1u);
}

// The cases with zero bytes rule out a comparison that stops like a C string. Held 41 00 43 and
// written 41 00 42 differ only after the zero, and 00 07 against 00 09 would both look empty.
// Lengths count as well: 01 held against 01 00 written agrees as far as it goes, yet fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, RomWrite,
    ::testing::Values(WriteCase{"replaced", "01 02 03", false, {9, 8}, true, 2},
                      WriteCase{"text replaced", "41", false, {'5', '5', '5', '1', '2'}, true, 5},
                      // The driver refuses: what the variable holds is what counts.
                      WriteCase{"refused and different", "01 02", true, {3, 4}, false, 2},
                      WriteCase{"refused but already so", "03 04", true, {3, 4}, true, 2},
                      WriteCase{"a zero byte inside differs after it", "41 00 43", true, {'A', 0, 'B'}, false, 3},
                      WriteCase{"a first zero byte does not match anything", "00 07", true, {0, 9}, false, 2},
                      WriteCase{"the value held is longer", "01 02 03", true, {1, 2}, false, 3},
                      WriteCase{"the value held is shorter", "01", true, {1, 0}, false, 1},
                      WriteCase{"a value with zero bytes stays whole", "ff", false, {0, 0, 1, 0}, true, 4}));

// A value at the most a reply carries (267 bytes through the IPMI device, 504 through
// the pass-through) against one stored a byte longer.
struct LimitCase {
    const char* name;
    bool passThrough;
    // Both are byte counts. They differ by one in the "longer" cases and are the same in the
    // "equal" ones.
    std::size_t stored, written;
    bool answer;
};

class RomWriteAtTheReplysLimit : public RomIpmiTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(RomWriteAtTheReplysLimit, TheWholeLengthHeldIsCompared)
{
    const LimitCase& c = GetParam();
    // Every byte is 5a on both sides, so length is the only possible difference. Each piece starts
    // with a space, which lets the text follow "bytes" directly.
    std::string stored;
    for (std::size_t i = 0; i < c.stored; ++i)
        stored += " 5a";
    // The pass-through is forced by taking the IPMI device away and adding the processor function.
    // In both branches the variable is read-only, so the write cannot change the stored length and
    // the read-back alone decides.
    auto machine =
        c.passThrough ? UseServer("imb absent\nrom-variable ZWHPNM read-only bytes" + stored + "\n", kProcessorFunction)
                      : UseServer("rom-variable ZWHPNM read-only bytes" + stored + "\n");
    const Bytes written(c.written, 0x5a);
    uint32_t length = static_cast<uint32_t>(written.size());
    EXPECT_EQ(writeRomEv("ZWHPNM", written.data(), &length), c.answer);
    // With 268 bytes held and 267 written, the length still comes back as 267 while the answer is
    // false. The returned length alone therefore does not show that the variable is longer.
    EXPECT_EQ(length, c.written) << "all the reply carried";
}

// These names become part of the test names, where gtest accepts only letters, digits and
// underscores; hence "device_longer" and not free text as in WriteCase.
INSTANTIATE_TEST_SUITE_P(Roads, RomWriteAtTheReplysLimit,
                         ::testing::Values(LimitCase{"device_longer", false, 268, 267, false},
                                           LimitCase{"device_equal", false, 267, 267, true},
                                           LimitCase{"pass_through_longer", true, 505, 504, false},
                                           LimitCase{"pass_through_equal", true, 504, 504, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(RomIpmiTest, AWriteOfNothingSendsNothing)
{
    UseServer("rom-variable ZWHPNM bytes 01\n");
    uint8_t value = 0;
    uint32_t length = 0;
    std::string log = CaptureHealthLog([&] { EXPECT_FALSE(writeRomEv("ZWHPNM", &value, &length)); });
    // The announcement is logged before the empty length ends the call, so this log line does not
    // prove that a write was sent.
    EXPECT_NE(log.find("setting EV \nAbout to write ZWHPNM \n"), std::string::npos) << log;
    EXPECT_TRUE(Journal("health-rom").empty());
    EXPECT_TRUE(Journal("bmc").empty());
}

TEST_F(RomIpmiTest, AWriteThatReachesNoDriverFailsEvenWhenTheValueIsAlreadyThere)
{
    // The controller already holds 05 06, the very value to be written. A refused write with a
    // matching value succeeds in the cases above, but here the driver was never reached, and that
    // alone makes the call fail.
    ShareWithLibraries(UseMachineWithoutDriver(Bmc("rom-variable ZWHPNM bytes 05 06\n")));
    const uint8_t value[] = {5, 6};
    uint32_t length = sizeof value;
    EXPECT_FALSE(writeRomEv("ZWHPNM", value, &length));
    EXPECT_TRUE(Journal("bmc").empty()) << "nothing written, nothing to read back";
}

TEST_F(RomIpmiTest, WithoutAnIpmiPathTheWriteCannotBeChecked)
{
    auto machine = UseMachine("version 3 4 0\nrom-variable ZWHPNM bytes 01");
    ShareWithLibraries(machine);
    const uint8_t value[] = {7};
    uint32_t length = sizeof value;
    std::string log = CaptureHealthLog([&] { EXPECT_FALSE(writeRomEv("ZWHPNM", value, &length)); });
    EXPECT_NE(log.find(" Unable to read EV \n"), std::string::npos) << log;
    // With no read-back the length drops to 0, unlike readRomEvIpmi, which leaves it alone on
    // failure.
    EXPECT_EQ(length, 0u);
    // A false answer does not mean that the variable is unchanged: the new value is stored, and
    // only its confirmation failed.
    EXPECT_EQ(machine->health.romVariables.at("ZWHPNM").value, Bytes{7}) << "the write itself went out";
}

TEST_F(RomIpmiTest, TheReadBackGoesThroughTheHealthDriversPassThroughOnItsSystems)
{
    // The IPMI driver's device does not open here: only the pass-through reaches the controller.
    auto machine = UseServer("imb absent\nrom-variable ZWHRLM bytes 00\n", kProcessorFunction);
    const uint8_t value[] = {0x10, 0x20};
    uint32_t length = sizeof value;
    EXPECT_TRUE(writeRomEv("ZWHRLM", value, &length));
    EXPECT_EQ(Held(machine, "ZWHRLM"), (Bytes{0x10, 0x20}));
    // The controller records the read-back in the same form as when it comes through the IPMI
    // device, so the journal check holds for both roads.
    EXPECT_EQ(Journal("bmc 0x36 0x2").size(), 1u);
}

TEST_F(RomIpmiTest, TheSettingsFlag)
{
    auto machine = UseServer("rom-variable ZWSBKT bytes 00 00 00 00 00 00 00 80 00 00 00 00\n");
    EXPECT_FALSE(isRomSettingsFlagClear()) << "bit 7 of byte 7 set";
    // The first case sets every bit of byte 7 except the top one, so only 0x80 may count. In the
    // last case that bit is set again, and the two bytes after it play no part.
    const std::pair<Bytes, bool> cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0x7F}, true},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},  // five bytes: byte 7 is the area's zero
        {{0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}, false},
    };
    for (const auto& [value, clear] : cases) {
        // Changes the stored value between calls, so each call has to read the variable afresh; a
        // remembered answer would fail here.
        machine->health.romVariables["ZWSBKT"].value = value;
        EXPECT_EQ(isRomSettingsFlagClear(), clear);
    }
    machine->health.romVariables.erase("ZWSBKT");
    // A variable that is not there counts as clear, the same answer as for a zero byte 7.
    EXPECT_TRUE(isRomSettingsFlagClear()) << "a variable that cannot be read";
    // rfind with position 0 tests for a prefix, which leaves the reply after "=" open. In the
    // request, 0a is the ten bytes asked for and 5a 57 53 42 4b 54 spells ZWSBKT. Ten bytes
    // suffice although the variable first held twelve, since the flag sits in byte 7.
    for (const std::string& line : Journal("bmc 0x36 0x2"))
        EXPECT_EQ(line.rfind("bmc 0x36 0x2 04 0a 00 5a 57 53 42 4b 54 00 00 00 = ", 0), 0u)
            << "10 bytes asked: " << line;
}

TEST_F(RomIpmiTest, TheSettingsFlagWithoutTheHealthDriver)
{
    ShareWithLibraries(UseMachineWithoutDriver(Bmc("rom-variable ZWSBKT bytes 00 00 00 00 00 00 00 00\n")));
    // Byte 7 is zero here, yet the answer is false: without the health driver the function does
    // not ask the controller at all. This differs from an unreadable variable, which counts as
    // clear, so false can mean either a set flag or no driver.
    EXPECT_FALSE(isRomSettingsFlagClear());
    EXPECT_TRUE(Journal("bmc").empty());
}

}  // namespace
