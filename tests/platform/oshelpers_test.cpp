/*
 * Covers small operating system helpers: processor affinity, the tick count, error texts, debugger
 * output and a replaceable registry. The tests are independent of each other, but affinity, errno
 * and the installed registry are outside state, so they are changed on a separate thread, set just
 * before use, or put back at the end.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "common/platform/affinity.h"
#include "common/platform/debuggeroutput.h"
#include "common/platform/errortext.h"
#include "common/platform/systemregistry.h"
#include "common/platform/tickcount.h"

namespace {

TEST(Affinity, LowestProcessorOfAMask)
{
    // The result is the index of the lowest set bit: 0x300000000 has bits 32 and 33 set and gives
    // 32. An empty mask gives 0, the same as processor 0.
    struct Case {
        AffinityMask mask;
        std::uint32_t cpu;
    } cases[] = {
        {0x1, 0}, {0x300000000ull, 32}, {(1ull << 3) | (1ull << 40), 3}, {1ull << 63, 63}, {0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LowestProcessor(c.mask), c.cpu) << std::hex << c.mask;
    }
}

TEST(Affinity, SettingActsOnTheCallingThreadOnly)
{
    const AffinityMask available = dvmGetCpuAvailMask();
    const AffinityMask before = dvmGetTaskAffinity();
    ASSERT_NE(available, 0u);
    // Needs the non-zero check above, since __builtin_clzll(0) is undefined. For mask 0xF there
    // are 60 leading zeros, so bit 3 is chosen.
    const AffinityMask highest = AffinityMask{1} << (63 - __builtin_clzll(available));
    std::thread([&] {
        dvmSetTaskAffinity(highest);
        EXPECT_EQ(dvmGetTaskAffinity(), highest);
        EXPECT_EQ(dvmGetCurrentCPU(), LowestProcessor(highest));
        dvmSetThreadAffinity(available);
        EXPECT_EQ(dvmGetTaskAffinity(), available);
    }).join();
    EXPECT_EQ(dvmGetTaskAffinity(), before);  // this thread was not moved
    EXPECT_EQ(dvmGetCpuAvailMask(), available);
}

TEST(TickCount, FollowsTheMonotonicClock)
{
    std::uint64_t before = MonotonicMs();
    std::uint32_t tick = dvmGetTickCount();
    std::uint64_t after = MonotonicMs();
    // The tick is the clock cut to 32 bits, so both bounds are cut the same way.
    EXPECT_LE(static_cast<std::uint32_t>(before), tick);
    EXPECT_LE(tick, static_cast<std::uint32_t>(after));
}

TEST(ErrorText, SystemMessages)
{
    EXPECT_EQ(ErrorText(ENOENT), "No such file or directory");
    errno = EACCES;
    EXPECT_EQ(GetLastErrorText(), "Permission denied");
}

TEST(DebuggerOutput, GoesToStandardError)
{
    testing::internal::CaptureStderr();
    DebuggerOutput("IoportIn: portaddr:0x70\n");
    DebuggerOutput(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "IoportIn: portaddr:0x70\n");
}

TEST(SystemRegistry, EveryKeyMissingUnlessInstalled)
{
    const char kWinPe[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\WinPe";
    EXPECT_FALSE(CurrentSystemRegistry()->OpenKey(kWinPe));

    SetSystemRegistry(std::make_shared<KeySetRegistry>(
        std::set<std::string>{kWinPe, "SYSTEM\\CurrentControlSet\\Services\\jexadvmkd"}));
    // Keys match without regard to case or a trailing backslash.
    EXPECT_TRUE(CurrentSystemRegistry()->OpenKey("software\\microsoft\\windows nt\\currentversion\\winpe\\"));
    // A parent of an installed key does not count as present.
    EXPECT_FALSE(CurrentSystemRegistry()->OpenKey("SOFTWARE\\Microsoft"));
    EXPECT_TRUE(CurrentSystemRegistry()->DeleteKey("SYSTEM\\CurrentControlSet\\Services", "JEXADVMKD"));
    EXPECT_FALSE(CurrentSystemRegistry()->OpenKey("SYSTEM\\CurrentControlSet\\Services\\jexadvmkd"));
    EXPECT_FALSE(CurrentSystemRegistry()->DeleteKey("SYSTEM\\CurrentControlSet\\Services", "jexadvmkd"));

    // Null brings back the default registry, so later tests see no keys.
    SetSystemRegistry(nullptr);
    EXPECT_FALSE(CurrentSystemRegistry()->OpenKey(kWinPe));
}

}  // namespace
