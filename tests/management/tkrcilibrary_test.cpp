// The channel-library wrappers: without the library, without an entry point, and
// against the simulated management processor with each of its faults.
#include "common/management/tkrcilibrary.h"

#include <chrono>

#include <gtest/gtest.h>

#include "interfaces/kvapguards.h"
#include "interfaces/kvappacket.h"
#include "simprocessor.h"

namespace {

// Put into a status before a call to show whether the call wrote it. It is not zero, so a status
// left alone cannot pass for success either.
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

// Calls that return a status give 1 here. Send and Recv return 0 and report the failure through
// their status argument, so a caller has to read that argument.
TEST(TkrciWrappers, WithoutTheLibraryEveryCallFails)
{
    TkrciLibrary library("libtkrci-not-there.so");
    EXPECT_FALSE(library.Load());
    EXPECT_FALSE(library.Load());  // tried again, still absent
    TkrCiHandle handle = nullptr;
    std::uint32_t status = kUntouched, wait = 10;
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(library.Initialize(), 1u);
    EXPECT_EQ(library.Create(handle, &wait), 1u);
    EXPECT_EQ(library.Send(handle, buffer, 8, status), 0u);
    // Both checks are needed: the first shows that the status was written, the second that it was
    // written as a failure.
    EXPECT_NE(status, kUntouched);
    EXPECT_NE(status, 0u);
    // Reset, so that the failure left by Send cannot be taken for one reported by Recv.
    status = kUntouched;
    EXPECT_EQ(library.Recv(handle, buffer, 8, status, &wait), 0u);
    EXPECT_NE(status, kUntouched);
    EXPECT_NE(status, 0u);
    EXPECT_EQ(library.Close(handle), 1u);
    EXPECT_EQ(library.StatusMessage(0), "");
    EXPECT_EQ(library.Open(nullptr, nullptr), 1u);
    EXPECT_EQ(library.PrintBuffer(buffer, 8), 0u);
}

TEST(TkrciWrappers, AMissingEntryPointFailsThatCallOnly)
{
    TkrciLibrary library(std::string(PCITEST_BINARY_DIR) + "/tests/management/partial/libtkrci.so");
    // Loading succeeds although entry points are missing; each absent one is reported by the call
    // that needs it. ASSERT, because without the library the checks below would repeat the
    // previous test.
    ASSERT_TRUE(library.Load());
    EXPECT_EQ(library.Initialize(), 0u);  // the one entry point it has
    TkrCiHandle handle = nullptr;
    std::uint32_t status = 0;  // a stale success must not survive
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(library.Create(handle, nullptr), 1u);
    EXPECT_EQ(library.Send(handle, buffer, 8, status), 0u);
    EXPECT_EQ(status, TkrciLibrary::kNoLibrary);
    // Set back to success for the same reason as above: Recv has to overwrite it.
    status = 0;
    EXPECT_EQ(library.Recv(handle, buffer, 8, status, nullptr), 0u);
    EXPECT_EQ(status, TkrciLibrary::kNoLibrary);
    EXPECT_EQ(library.Close(handle), 1u);
}

TEST(TkrciWrappers, NoManagementProcessorOnThisMachine)
{
    // No simulated machine: the stand-in finds no processor and says so at once.
    CountSleeps();
    TkrciLibrary library(TkrciPath());
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t status = library.Initialize();
    // Measured on the real steady clock, since the counted sleeps would not show time that the
    // library itself spends waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(status, 0u);
    EXPECT_EQ(library.StatusMessage(status), "no management processor");
    TkrCiHandle handle = nullptr;
    // Creating a channel after a failed initialization has to fail as well, but which status it
    // gives is left open.
    EXPECT_NE(library.Create(handle, nullptr), 0u);
}

// One exchange, every step's outcome kept.
struct Exchange {
    // Each step starts out as untouched, so one that never reported a status differs from both
    // success and the expected fault codes.
    std::uint32_t initialize = kUntouched, create = kUntouched, send = kUntouched, receive = kUntouched,
                  close = kUntouched;
    std::uint32_t received = 0;
    kvap::GetStatusReply reply;
};

// Runs all five steps without stopping at a failure, so Close is reached in each case and later
// steps may fail as a result of an earlier one. Tests of a single fault therefore look only at the
// step it was set for.
Exchange GetStatus(TkrciLibrary& library, std::uint16_t sequence = 0x0101)
{
    Exchange e;
    e.initialize = library.Initialize();
    TkrCiHandle handle = nullptr;
    std::uint32_t wait = 10;
    e.create = library.Create(handle, &wait);
    kvap::GetStatusRequest request(kvap::kGetStatus);
    request.SetSequence(sequence);
    // The return value is dropped, because the outcome of a send is in its status argument.
    library.Send(handle, request.data(), request.size(), e.send);
    e.received = library.Recv(handle, e.reply.data(), e.reply.size(), e.receive, &wait);
    e.close = library.Close(handle);
    return e;
}

// The extra lines land inside the device block, before its "end", and must each finish with a
// newline.
std::string Processor(const std::string& extra = "")
{
    return "device management-processor\n"
           "  firmware 2 7\n  generation 3\n  board-class 5\n  application 4\n  status-flag 1\n" +
           extra + "end\n";
}

TEST(TkrciWrappers, GetStatusThroughTheSimulatedProcessor)
{
    SimProcessor sim = UseMachine(Processor());
    // ASSERT, because the model is dereferenced at the end of the test.
    ASSERT_NE(sim.model, nullptr);
    TkrciLibrary library(TkrciPath());
    Exchange e = GetStatus(library);
    EXPECT_EQ(e.initialize, 0u);
    EXPECT_EQ(e.create, 0u);
    EXPECT_EQ(e.send, 0u);
    EXPECT_EQ(e.receive, 0u);
    EXPECT_EQ(e.close, 0u);
    // The count returned by Recv and the size field inside the packet must agree.
    EXPECT_EQ(e.received, 100u);
    EXPECT_EQ(e.reply.length(), 100);
    EXPECT_EQ(e.reply.sequence(), 0x0101);
    // A reply repeats the request's command with the reply bit set, and its sequence number
    // unchanged.
    EXPECT_EQ(e.reply.command(), kvap::kGetStatus | kvap::kReplyBit);
    // The two firmware numbers share one word: 2 in the high byte and 7 in the low byte give
    // 0x0207.
    EXPECT_EQ(e.reply.Get<kvap::getstatus::FirmwareVersion>(), 0x0207);
    EXPECT_EQ(e.reply.Get<kvap::getstatus::HardwareGeneration>(), 3u);
    EXPECT_EQ(e.reply.Get<kvap::getstatus::BoardClass>(), 5);
    EXPECT_EQ(e.reply.Get<kvap::getstatus::StatusFlag>(), 1);
    EXPECT_EQ(e.reply.Get<kvap::getstatus::Application>(), 4);
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
    // Recv was given the same wait of 10 but adds nothing to the total.
    EXPECT_EQ(SleptMs(), 10u);  // the create wrapper's pause, counted, not slept
}

// Faults of the library calls: the step they fail and its status. The fault is counted,
// so a second exchange passes.
struct CallFault {
    const char* fault;
    // A pointer to the member of Exchange that the fault shows up in, so one test body can check a
    // different step for each fault.
    std::uint32_t Exchange::*step;
    std::uint32_t status;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside CallFault. Without it
// a failing case would be printed as raw bytes.
void PrintTo(const CallFault& c, std::ostream* os)
{
    *os << c.fault;
}

class TkrciCallFault : public ::testing::TestWithParam<CallFault> {};

TEST_P(TkrciCallFault, FailsItsStepOnce)
{
    const CallFault& c = GetParam();
    // The 1 is the number of times the fault strikes.
    UseMachine(Processor(std::string("  fault ") + c.fault + " 1\n"));
    TkrciLibrary library(TkrciPath());
    Exchange first = GetStatus(library);
    EXPECT_EQ(first.*c.step, c.status);
    // The same library object is used again, so this also shows that a failed step leaves nothing
    // behind that spoils the next exchange.
    Exchange second = GetStatus(library);
    EXPECT_EQ(second.initialize, 0u);
    EXPECT_EQ(second.send, 0u);
    EXPECT_EQ(second.receive, 0u);
    EXPECT_EQ(second.reply.Get<kvap::getstatus::HardwareGeneration>(), 3u);
}

// A full send queue gives 20, and a receive with nothing to fetch gives 21. A lost reply looks the
// same to the caller as an empty queue.
INSTANTIATE_TEST_SUITE_P(
    Faults, TkrciCallFault,
    ::testing::Values(CallFault{"initialize", &Exchange::initialize, 1}, CallFault{"create", &Exchange::create, 1},
                      CallFault{"send", &Exchange::send, 1}, CallFault{"send-full", &Exchange::send, 20},
                      CallFault{"receive", &Exchange::receive, 1}, CallFault{"receive-empty", &Exchange::receive, 21},
                      CallFault{"lost-reply", &Exchange::receive, 21}, CallFault{"close", &Exchange::close, 1}),
    [](const auto& param) {
        // GoogleTest allows only letters, digits and underscores in these names, so "send-full"
        // becomes "send_full".
        std::string name = param.param.fault;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

// Faults that damage the reply itself.
TEST(TkrciReplyFaults, DamagedRepliesArriveAsDamaged)
{
    // The faults are counted separately. The first has no command filter and strikes the first
    // reply, while the other two wait for their own commands and leave the status exchanges alone.
    UseMachine(Processor("  fault wrong-sequence 1\n  fault no-reply-bit 1 0x72\n  fault bad-size 1 0x88\n"));
    TkrciLibrary library(TkrciPath());
    Exchange wrongSequence = GetStatus(library, 0x0200);
    // The library call reports success although the reply is wrong. Judging the content is up to
    // the caller, here through AcceptsReply, which refuses 0x0201 as the answer to 0x0200.
    EXPECT_EQ(wrongSequence.receive, 0u);
    EXPECT_EQ(wrongSequence.reply.sequence(), 0x0201);
    EXPECT_FALSE(kvap::AcceptsReply(kvap::ReplyRule::Diagnosis, 0x0200, kvap::kGetStatus,
                                    wrongSequence.reply.sequence(), wrongSequence.reply.command()));
    Exchange fine = GetStatus(library, 0x0300);
    EXPECT_EQ(fine.reply.sequence(), 0x0300);

    // The command filter: the I2C reply lacks its reply bit, the I/O-bits reply its size.
    library.Initialize();
    TkrCiHandle handle = nullptr;
    ASSERT_EQ(library.Create(handle, nullptr), 0u);
    std::uint32_t status = kUntouched;
    kvap::I2cPacket i2c(kvap::kI2c);
    library.Send(handle, i2c.data(), i2c.size(), status);
    // A separate packet for the reply: in the request packet the command would already be kI2c,
    // and the check below would hold even if nothing had arrived.
    kvap::I2cPacket i2cReply;
    library.Recv(handle, i2cReply.data(), i2cReply.size(), status, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(i2cReply.command(), kvap::kI2c);
    kvap::IoBitsPacket io(kvap::kIoBits);
    library.Send(handle, io.data(), io.size(), status);
    kvap::IoBitsPacket ioReply;
    library.Recv(handle, ioReply.data(), ioReply.size(), status, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(ioReply.length(), 0xFFFF);
    // The size field cannot be used as a length until it has been compared with the real buffer,
    // which 0xFFFF exceeds.
    EXPECT_FALSE(kvap::LengthFits(ioReply.data(), ioReply.size()));
    EXPECT_EQ(library.Close(handle), 0u);
}

TEST(TkrciReplyFaults, AStaleReplyComesBeforeTheAnswer)
{
    // One request then yields two replies, the stale one first. A caller that took the first reply
    // without comparing sequence numbers would use the wrong data.
    UseMachine(Processor("  fault stale-reply 1 0x02\n"));
    TkrciLibrary library(TkrciPath());
    library.Initialize();
    TkrCiHandle handle = nullptr;
    ASSERT_EQ(library.Create(handle, nullptr), 0u);
    kvap::GetStatusRequest request(kvap::kGetStatus);
    request.SetSequence(0x0500);
    std::uint32_t status = kUntouched;
    library.Send(handle, request.data(), request.size(), status);
    kvap::GetStatusReply stale, answer;
    library.Recv(handle, stale.data(), stale.size(), status, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_NE(stale.sequence(), 0x0500);
    library.Recv(handle, answer.data(), answer.size(), status, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(answer.sequence(), 0x0500);
    library.Recv(handle, answer.data(), answer.size(), status, nullptr);
    // Both replies have been fetched, so the queue is empty. This shows that the stale reply was
    // an addition and did not replace the answer.
    EXPECT_EQ(status, 21u);
    library.Close(handle);
}

TEST(TkrciReplyFaults, AReplyLargerThanTheBufferIsRefused)
{
    UseMachine(Processor());
    TkrciLibrary library(TkrciPath());
    library.Initialize();
    TkrCiHandle handle = nullptr;
    ASSERT_EQ(library.Create(handle, nullptr), 0u);
    kvap::GetStatusRequest request(kvap::kGetStatus);
    std::uint32_t status = kUntouched;
    library.Send(handle, request.data(), request.size(), status);
    // The status reply is 100 bytes long, so 40 cannot hold it. The call hands over nothing rather
    // than a shortened reply.
    std::uint8_t small[40] = {};
    EXPECT_EQ(library.Recv(handle, small, sizeof small, status, nullptr), 0u);
    EXPECT_NE(status, 0u);
    // 21 would mean that nothing was waiting, and a caller could take that as a reason to keep
    // polling.
    EXPECT_NE(status, 21u);
    // A closed channel is not used again.
    EXPECT_EQ(library.Close(handle), 0u);
    // Closing twice is reported as a failure, so the first close has really ended the channel.
    EXPECT_NE(library.Close(handle), 0u);
    library.Send(handle, request.data(), request.size(), status);
    EXPECT_NE(status, 0u);
}

}  // namespace
