// The test card's driver-library wrappers without the library and with one that lacks
// entry points. The loader looks for the library beside the code that loads it; this
// program carries the framework itself, away from the real library beside the core.
#include <gtest/gtest.h>

#include <cstdint>

#include "pci/quorvel.h"
#include "pci/quorveldriver.h"
#include "support/buildlibraries.h"
#include "support/freshprocess.h"

namespace {

// The library is loaded at most once per process: each case starts one without it.
TEST(TestCardWrappers, WithoutTheLibraryEveryCallAnswersZero)
{
    InFreshProcess([] {
        std::uint8_t block[quorvel::kConfigBlockSize] = {1};
        std::uint32_t bars[quorvel::kBarWords] = {};
        std::uint32_t descriptor[quorvel::kDescriptorWords] = {};
        QuorvelDriverInitialize();
        EXPECT_EQ(QuorvelDriverLoad(), 0);
        EXPECT_EQ(QuorvelGetNumTotalCards(), 0);
        EXPECT_EQ(QuorvelOpenDevice(0), 0);
        EXPECT_EQ(QuorvelGetConfigStruct(0, block), 0);
        EXPECT_EQ(block[0], 1);
        EXPECT_EQ(QuorvelGetBus(0), 0);
        EXPECT_EQ(QuorvelGetUISlotNumber(0), 0);
        EXPECT_EQ(QuorvelGetBARs(0, bars), 0);
        EXPECT_EQ(QuorvelRunCycle(0, descriptor, nullptr, nullptr, 0), 0);
        QuorvelCloseDevice(0);
        QuorvelDriverUnload();
        QuorvelDriverCleanup();
    });
}

TEST(TestCardWrappers, AFailedLoadIsTriedAgainAndAMissingEntryPointAnswersZero)
{
    InFreshProcess([] {
        EXPECT_EQ(QuorvelGetNumTotalCards(), 0);  // not there yet
        LoadFromBuild({"tests/pci/partial/libZuqDrvrQuorvel.so"});
        EXPECT_EQ(QuorvelGetNumTotalCards(), 3);
        EXPECT_EQ(QuorvelGetBus(2), 9);
        EXPECT_EQ(QuorvelOpenDevice(0), 0);
        EXPECT_EQ(QuorvelGetUISlotNumber(0), 0);
    });
}

}  // namespace
