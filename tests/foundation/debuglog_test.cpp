/*
 * Drives the debug log through its global switch and compares what reaches stderr and the debugger
 * sink. The fixture starts each of its tests with the switch off and puts the earlier state back
 * afterwards. The sleep test swaps in a recording function, so it takes no real time.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/foundation/debuglog.h"
#include "common/foundation/systime.h"

namespace {

// Restores the switch and the debugger sink whatever a test leaves behind.
class DebugLog : public testing::Test {
protected:
    void SetUp() override { was_ = ExchangeDebugEnabled(0); }
    void TearDown() override
    {
        SetDebuggerOutput(nullptr);
        SetDebugEnabled(was_);
    }

    static std::string& DebuggerCopy()
    {
        // A function-local static, because the sink is a plain function pointer and can carry no
        // state. It outlives each test, so tests clear it before recording.
        static std::string copy;
        return copy;
    }
    static void Record(const char* text) { DebuggerCopy() += text; }

private:
    bool was_ = false;
};

}  // namespace

TEST_F(DebugLog, SwitchedOffWritesNothing)
{
    SetDebuggerOutput(&Record);
    DebuggerCopy().clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LogMessage("hidden %d\n", 1), 0);
    const unsigned char bytes[] = {1, 2};
    HexDump(bytes, sizeof bytes, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(DebuggerCopy(), "");
    EXPECT_EQ(WaitForKeyIfDebug(), 0);
}

TEST_F(DebugLog, SwitchedOnWritesTheTextAsGivenAndCopiesItToTheDebugger)
{
    // The result is the former state, off since SetUp. The 5 shows that a nonzero value other than
    // 1 also switches on.
    EXPECT_FALSE(ExchangeDebugEnabled(5));
    EXPECT_TRUE(IsDebugEnabled());
    SetDebuggerOutput(&Record);
    DebuggerCopy().clear();
    testing::internal::CaptureStderr();
    // The result is the number of characters written: "value 42!" has 9.
    EXPECT_EQ(LogMessage("value %d%s", 42, "!"), 9);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "value 42!");
    EXPECT_EQ(DebuggerCopy(), "value 42!");
}

TEST_F(DebugLog, HexDumpBreaksLinesAndEndsWithOneMore)
{
    SetDebugEnabled(1);
    const unsigned char bytes[] = {0x00, 0xab, 0x7f, 0x10};
    // A newline follows each full line and one more ends the dump. Four bytes at two per line
    // therefore end in two newlines, while three bytes leave a partial line closed by the final
    // one alone.
    const struct {
        std::size_t count;
        std::size_t perLine;
        const char* text;
    } cases[] = {
        {4, 2, "00 ab \n7f 10 \n\n"},
        {3, 2, "00 ab \n7f \n"},
        {4, 8, "00 ab 7f 10 \n"},
        {0, 4, "\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        HexDump(bytes, c.count, c.perLine);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    }
}

namespace {

int sleptTotal = 0;
void RecordSleep(std::int16_t ms)
{
    sleptTotal += ms;
}

}  // namespace

TEST(SleepMs, GoesThroughTheInstalledFunction)
{
    sleptTotal = 0;
    const SleepFunction previous = SetSleepFunction(&RecordSleep);
    SleepMs(10000);
    SleepMs(5);
    // Puts the earlier function back and, by the value returned, confirms that the recorder was
    // the one installed.
    EXPECT_EQ(SetSleepFunction(previous), &RecordSleep);
    EXPECT_EQ(sleptTotal, 10005);
    EXPECT_GT(CurrentTime(), 1600000000);
}
