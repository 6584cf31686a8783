// A host cancels a running test from a second thread, as hosts do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "component/hostrecorder.h"
#include "component/loadedcomponent.h"

namespace {

bool WaitFor(bool (*condition)())
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(Concurrency, CancelTestOnASecondThreadDuringRunTest)
{
    LoadedComponent lib;
    lib.initialize("<settings component=\"fixture.so\"/>");
    lib.RegisterCallback(&HostRecorder::Callback);
    lib.Command("<id/>");

    static std::atomic<bool> resultReady{false};
    std::string cancelAnswer;
    std::string versionAnswer;
    bool started = false;
    std::thread canceller([&] {
        started = WaitFor(lib.waitStarted);
        const char* answer = lib.execute("<cancelTest device=\"fixture0\" test=\"wait\"/>");
        cancelAnswer = answer != nullptr ? answer : "";
        const char* version = lib.execute("<getDiagVersion/>");
        versionAnswer = version != nullptr ? version : "";
        // The answers of both threads share one list: this thread releases all three,
        // newest first, once the run's answer has been read.
        WaitFor([] { return resultReady.load(); });
        lib.freeLastExecute();
        lib.freeLastExecute();
        lib.freeLastExecute();
        lib.freeLastExecute();  // one more than received: harmless
    });
    const char* result = lib.execute("<runTest device=\"fixture0\" test=\"wait\" retries=\"3\"/>");
    // Under AddressSanitizer or ThreadSanitizer an early release of this answer by the
    // other thread shows here.
    const std::string resultText = result != nullptr ? result : "";
    resultReady = true;
    canceller.join();
    ASSERT_TRUE(started);
    EXPECT_NE(resultText.find("currentState=\"canceled\""), std::string::npos) << resultText;
    EXPECT_NE(cancelAnswer.find("<diagOutput"), std::string::npos) << cancelAnswer;
    EXPECT_NE(cancelAnswer.find("type=\"cancelTest\""), std::string::npos) << cancelAnswer;
    EXPECT_NE(versionAnswer.find("<diagVersion>"), std::string::npos);
    lib.uninitialize(nullptr);
}

}  // namespace
