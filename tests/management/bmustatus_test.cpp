// The management processor's facts as the access layer's plain answers.

#include <gtest/gtest.h>

#include "common/health/managementstatus.h"
#include "simprocessor.h"
#include "support/buildlibraries.h"

namespace {

// A bMU 3 function at 00:05.0 whose BAR0 is the I/O base 0xE800, and the processor.
std::string Machine(unsigned generation, unsigned major, unsigned minor)
{
    return "function 00:05.0\n  bytes 0x00 0a 1f 06 33\n  bytes 0x10 01 e8 00 00\nend\n"
           "port 0x1205 1 0x08\ndevice management-processor\n  generation " +
           std::to_string(generation) + "\n  firmware " + std::to_string(major) + " " + std::to_string(minor) +
           "\nend\n";
}

void LoadSibling()
{
    LoadFromBuild({"lib/libkestu_dl.so"});
}

struct Generation {
    unsigned generation;
    bool secondOrLater;
};

void PrintTo(const Generation& g, std::ostream* os)
{
    *os << "generation" << g.generation;
}

// A process has one simulated machine: one generation a test.
class BmuGeneration : public ::testing::TestWithParam<Generation> {};

TEST_P(BmuGeneration, TheProcessorsBaseVersionAndGeneration)
{
    const Generation& c = GetParam();
    SimProcessor sim = UseMachine(Machine(c.generation, 2, 30));
    LoadSibling();
    std::uint16_t base = 1;
    EXPECT_TRUE(dvmGetBmuIoBase(base));
    EXPECT_EQ(base, 0xE800);
    std::uint32_t major = 0, minor = 0;
    dvmGetBmuFirmwareVersion(major, minor);
    EXPECT_EQ(major, 2u);
    EXPECT_EQ(minor, 30u);
    EXPECT_EQ(dvmGetBmuGeneration(), c.generation);
    EXPECT_EQ(dvmIsBmuGeneration2OrLater(), c.secondOrLater);
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Generations, BmuGeneration,
                         ::testing::Values(Generation{1, false}, Generation{2, true}, Generation{3, true}));

TEST(BmuStatus, WithoutAProcessorTheAnswersAreFalseAndZero)
{
    SimProcessor sim = UseMachine("");
    LoadSibling();
    std::uint16_t base = 1;
    EXPECT_FALSE(dvmGetBmuIoBase(base));
    EXPECT_EQ(base, 0);
    std::uint32_t major = 7, minor = 7;
    dvmGetBmuFirmwareVersion(major, minor);
    EXPECT_EQ(major, 0u);
    EXPECT_EQ(minor, 0u);
    EXPECT_EQ(dvmGetBmuGeneration(), 0u);
    EXPECT_FALSE(dvmIsBmuGeneration2OrLater());
}

TEST(BmuStatus, WithoutThePciSummaryThereIsNoBase)
{
    UseMachine("");  // the sibling library is not loaded: no summary to look in
    std::uint16_t base = 1;
    EXPECT_FALSE(dvmGetBmuIoBase(base));
    EXPECT_EQ(base, 0);
}

}  // namespace
