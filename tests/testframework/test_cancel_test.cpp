// A cancelTest sent on a second host thread while a runTest runs, through the exported
// interface as a host does it (the sanitizer runs watch the shared flags).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/testframework/exports.h"
#include "device_fixture.h"

using fixture::ComponentScope;
using fixture::Outcome;
using fixture::ScriptedDevice;
using fixture::ScriptedTest;

namespace {

TEST(CancelFromSecondThread, StopsTheRunBeforeItsNextTry)
{
    ComponentScope scope;
    auto device = std::make_unique<ScriptedDevice>("card", false);
    auto* test = new ScriptedTest("long", device.get());
    device->AddTest(test);
    ASSERT_TRUE(scope.Get().InsertDevice(std::move(device)));

    std::atomic<bool> started{false};
    test->script = {Outcome::Fail};
    test->during = [&started](ScriptedTest& running, int) {
        started = true;
        // The try runs on until the cancel has arrived; it is not interrupted.
        while (!running.IsCanceled())
            std::this_thread::yield();
    };
    // The answers share one list, so both are read before either is released.
    std::string cancelReply;
    std::thread canceler([&] {
        while (!started)
            std::this_thread::yield();
        cancelReply = ExecuteXMLCommand(R"(<cancelTest device="card" test="long"/>)");
    });
    const XmlObject result(
        std::string(ExecuteXMLCommand(R"(<runTest device="card" test="long" retries="5" loop="9"/>)")));
    canceler.join();
    FreeLastExecuteXMLCommandResult();
    FreeLastExecuteXMLCommandResult();
    EXPECT_EQ(result.GetAttribute("currentState"), "canceled");
    EXPECT_EQ(test->runs, 1);
    const XmlObject cancel(cancelReply);
    EXPECT_EQ(cancel.GetName(), "diagOutput");
    EXPECT_EQ(cancel.GetAttribute("type"), "cancelTest");
    EXPECT_EQ(cancel.GetAttribute("loop"), "9");
}

}  // namespace
