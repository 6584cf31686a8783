#pragma once
// Runs `body` in a process of its own, started afresh from this test program, for what
// shows only once per process (a first load, a first decision, an exit path). The
// body's checks are gtest's own: a failing one fails the test and its line is shown.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

// In the new process, which reports nothing itself: its failures go to the standard
// error that the failing check in the test's own process shows.
[[noreturn]] inline void RunReportingFailures(const std::function<void()>& body)
{
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    int failures = 0;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed())
            continue;
        ++failures;
        std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?",
                     result.line_number(), result.message());
    }
    std::exit(failures == 0 ? 0 : 1);
}

inline void InFreshProcess(const std::function<void()>& body)
{
    // "threadsafe" starts the test program again rather than forking this process, so
    // the body sees none of what earlier tests left behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunReportingFailures(body), ::testing::ExitedWithCode(0), "");
}
