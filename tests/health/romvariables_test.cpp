/*
 * Checks readRomEv against simulated ROM variables: what lands in the caller's area, which two
 * lengths come back, and when no request is sent. Tests describe the variables in text, with
 * HexLine and Counting supplying the bytes, and ReadThroughDriver collects the outcome of one call
 * in a Read. The journal tells a read the driver refused from one that never reached it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/health/rom/romvariables.h"
#include "healthmachine.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Read {
    bool ok;
    Bytes area;
    uint32_t length, fullLength;
};

// Reads `name` into a 0xEE-filled area of `room` bytes, asking `room`.
Read ReadThroughDriver(const char* name, uint32_t room)
{
    // The fill values tell written from untouched: 0xEE marks area bytes nobody wrote, and
    // 0xFFFFFFFF a full length nobody set.
    Read r{false, Bytes(room, 0xEE), room, 0xFFFFFFFFu};
    r.ok = readRomEv(name, r.area.data(), &r.length, &r.fullLength);
    return r;
}

// Gives 1, 2, 3 and so on, wrapping at a byte: index 254 holds 255, index 255 holds 0 and index
// 256 holds 1.
Bytes Counting(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i + 1);
    return b;
}

std::string HexLine(const Bytes& bytes)
{
    std::string line;
    // Exactly a space, two hex digits and the terminator.
    char pair[4];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, " %02x", b);
        line += pair;
    }
    return line;
}

class RomVariablesTest : public HealthTest {};

TEST_F(RomVariablesTest, AReadCopiesWhatWasAskedAndSaysHowLongTheValueIs)
{
    struct Case {
        const char* what;
        Bytes value;
        uint32_t room;
        Bytes area;
        uint32_t length, fullLength;
    };
    const Bytes ten = Counting(10);
    // When the value is shorter than the area, the rest is expected as zeros and not as the 0xEE
    // fill, so a successful read clears what it does not use.
    const Case cases[] = {
        {"shorter than asked", {7, 8, 9}, 10, {7, 8, 9, 0, 0, 0, 0, 0, 0, 0}, 3, 3},
        // The count copied, never more than the caller's area; the whole length apart.
        {"longer than asked", ten, 4, {1, 2, 3, 4}, 4, 10},
        {"exactly as long", ten, 10, ten, 10, 10},
        {"a zero byte inside", {'A', 0, 'B', 0}, 6, {'A', 0, 'B', 0, 0, 0}, 4, 4},
        {"starting with a zero byte", {0, 0x55}, 2, {0, 0x55}, 2, 2},
    };
    std::string lines;
    // One machine carries all cases as V0, V1 and so on; the loop below finds each variable by the
    // same index.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        lines += "rom-variable V" + std::to_string(i) + " bytes" + HexLine(cases[i].value) + "\n";
    UseMachine(lines);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Read r = ReadThroughDriver(("V" + std::to_string(i)).c_str(), c.room);
        EXPECT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.area, c.area) << c.what;
        EXPECT_EQ(r.length, c.length) << c.what;
        EXPECT_EQ(r.fullLength, c.fullLength) << c.what;
    }
}

TEST_F(RomVariablesTest, AValueLongerThanTheDriverCarriesIsCutAndSaidLonger)
{
    UseMachine("rom-variable ZWHDON bytes" + HexLine(Counting(300)));
    Read r = ReadThroughDriver("ZWHDON", 300);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.length, 256u) << "what reached the caller";
    EXPECT_EQ(r.fullLength, 300u);
    // Byte 255 of the pattern is itself 0, so the expected area is zero from index 255 on,
    // although the value would go on with 1 at index 256.
    Bytes expected = Counting(256);
    expected.resize(300, 0);
    EXPECT_EQ(r.area, expected);
}

TEST_F(RomVariablesTest, AFailedReadKeepsTheLengthAsked)
{
    UseMachine("rom-variable ZWHSTS bytes 01");
    Read r = ReadThroughDriver("ZWHRLM", 8);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.length, 8u);
    EXPECT_EQ(r.fullLength, 8u);
    EXPECT_EQ(Journal("health-rom"), std::vector<std::string>{"health-rom-read ZWHRLM error 2"});
}

TEST_F(RomVariablesTest, NothingIsAskedWithoutALengthOrWithoutTheDriver)
{
    UseMachine("rom-variable ZWHSTS bytes 01");
    uint8_t area[4] = {};
    // The journal check at the end covers both calls, so a null length and a null area must each
    // be turned down before the driver is asked.
    std::string log = CaptureHealthLog([&] { EXPECT_FALSE(readRomEv("ZWHSTS", area, nullptr)); });
    EXPECT_NE(log.find("pointer length is NULL, return false status\n"), std::string::npos) << log;
    uint32_t length = sizeof area;
    EXPECT_FALSE(readRomEv("ZWHSTS", nullptr, &length)) << "no area for the bytes asked";
    EXPECT_TRUE(Journal("health-rom").empty());
}

TEST_F(RomVariablesTest, WithoutTheHealthDriverNothingIsRead)
{
    UseMachineWithoutDriver();
    Read r = ReadThroughDriver("ZWHSTS", 4);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.length, 4u);
    EXPECT_EQ(r.area, Bytes(4, 0xEE)) << "untouched";
    EXPECT_TRUE(Journal("health-rom").empty());
}

}  // namespace
