// The management processor's diagnosis channel: replies lost and judged by their
// command, the ACK-poll retry cycle, the transaction counts and the exchange deadline.
#include <functional>

#include <gtest/gtest.h>

#include "common/foundation/pmrerror.h"
#include "common/management/tavrincontroller.h"
#include "interfaces/kvappacket.h"
#include "simprocessor.h"

namespace {

using kvap::I2cPacket;

// Puts `lines` inside the device block, so they must end with a newline or the closing "end" would
// join the last of them. Register n of device 0x50 on engine 1 holds n times 0x11, so a read value
// shows which register was asked for.
std::string Processor(const std::string& lines)
{
    return "device management-processor\n  i2c-registers 1 0x50 00 11 22 33\n" + lines + "end\n";
}

// The I2C requests the processor received.
std::vector<I2cPacket> I2cRequests(const ManagementProcessorModel& model)
{
    std::vector<I2cPacket> packets;
    for (const auto& request : model.Requests()) {
        // The size is checked before the copy because the packet has a fixed size. The command is
        // checked afterwards, since another command's request could be just as long.
        if (request.size() != I2cPacket::kSize)
            continue;
        I2cPacket packet;
        std::copy(request.begin(), request.end(), packet.data());
        if (packet.command() == kvap::kI2c)
            packets.push_back(packet);
    }
    return packets;
}

// Turns a PmrError into one string to compare, joining the text with " / " when there is one. A
// call that throws nothing gives "no failure", so the comparison fails with a readable message,
// and other exception types pass through and fail the test.
std::string CaptionOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const PmrError& error) {
        return error.caption + (error.text.empty() ? "" : " / " + error.text);
    }
    return "no failure";
}

struct LostReplies {
    const char* name;
    // Fault kind and count; the test appends the command, so "lost-reply 2" becomes "fault
    // lost-reply 2 0x0072".
    const char* fault;
    // I2C requests expected in all: one for each lost reply and the one that is answered at last.
    unsigned sends;
};

class TavrinDiagnosisLostReplies : public ::testing::TestWithParam<LostReplies> {};

TEST_P(TavrinDiagnosisLostReplies, AreSentAgainWithANewSequenceOnAReopenedChannel)
{
    SimProcessor sim = UseMachine(Processor(std::string("  fault ") + GetParam().fault + " 0x0072\n"));
    TavrinController controller;
    controller.PowerSupplyDiagnosisChannelOpen();
    // Taken before the read, because the read itself replaces the channel when a reply is lost.
    const TkrCiHandle first = controller.DiagnosisChannel();
    EXPECT_EQ(controller.PowerSupplyDiagnosisReadByte(1, 0x50, 2), 0x22);
    const std::vector<I2cPacket> requests = I2cRequests(*sim.model);
    ASSERT_EQ(requests.size(), GetParam().sends);
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_NE(requests[i].sequence(), requests[i - 1].sequence());
    // Each repeated send costs a pause of at least 15 s: three sends need 30000 ms, two need 15000
    // ms. It is a lower bound because other pauses are counted too.
    EXPECT_GE(SleptMs(), 15000u * (GetParam().sends - 1));
    EXPECT_NE(controller.DiagnosisChannel(), first);  // closed and opened again
    // One open channel after the reopening shows that the old one was given back and not leaked.
    EXPECT_EQ(sim.model->OpenChannels(), 1u);
    controller.PowerSupplyDiagnosisChannelClose();
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

// A reply without the reply bit would be taken on the main channel; here it is lost.
INSTANTIATE_TEST_SUITE_P(Faults, TavrinDiagnosisLostReplies,
                         ::testing::Values(LostReplies{"lost_twice", "lost-reply 2", 3},
                                           LostReplies{"no_reply_bit", "no-reply-bit 1", 2},
                                           LostReplies{"wrong_sequence", "wrong-sequence 1", 2}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TavrinDiagnosisChannel, LostRepliesEndAtTheExchangeDeadline)
{
    // A thousand lost replies are more than the exchange has passes for, so the deadline ends it
    // and not a reply.
    SimProcessor sim = UseMachine(Processor("  fault lost-reply 1000 0x0072\n"));
    TavrinController controller;
    controller.PowerSupplyDiagnosisChannelOpen();
    EXPECT_EQ(CaptionOf([&] { controller.PowerSupplyDiagnosisReadByte(1, 0x50, 2); }),
              "KVAP Command Failed / Sequence Mismatch");
    // Far fewer than the 40 passes of 15 s, which would hold the semaphore for 10 minutes.
    const std::size_t passes = I2cRequests(*sim.model).size();
    EXPECT_LT(passes, 20u);
    // Together with the next check this puts the slept time within the last 16 s before the limit:
    // the loop may not overrun it, and may not give up while another 15 s pass would clearly fit.
    EXPECT_LE(SleptMs(), TavrinController::kExchangeLimitMs);
    EXPECT_GT(SleptMs() + 15000, TavrinController::kExchangeLimitMs - 1000);  // no pass left out early
    controller.PowerSupplyDiagnosisChannelClose();
}

TEST(TavrinDiagnosisChannel, StatusHundredStillRunsOneRetryCycle)
{
    // The data packet, its ACK POLL and the resent data packet all answer 100.
    SimProcessor sim = UseMachine(Processor("  fault reply-status 3 0x0072 100\n"));
    TavrinController controller;
    controller.PowerSupplyDiagnosisChannelOpen();
    // The value is taken from the third reply even though that one carries status 100 as well, so
    // the status costs one cycle and then no longer holds back the data.
    EXPECT_EQ(controller.PowerSupplyDiagnosisReadByte(1, 0x50, 3), 0x33);
    const std::vector<I2cPacket> requests = I2cRequests(*sim.model);
    ASSERT_EQ(requests.size(), 3u);
    const unsigned writes[] = {1, 0, 1}, reads[] = {1, 0, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].Get<kvap::i2c::WriteCount>(), writes[i]) << i;
        EXPECT_EQ(requests[i].Get<kvap::i2c::ReadCount>(), reads[i]) << i;
    }
    // The resent data packet has the same contents but a new sequence, so its reply can be told
    // from one to the first packet.
    EXPECT_NE(requests[2].sequence(), requests[0].sequence());
    controller.PowerSupplyDiagnosisChannelClose();
}

// One run of the poll cycle. The expected sends are written as data packet + polls + resend, with
// a further poll and resend where the first resend fails too.
struct PollCycle {
    const char* name;
    unsigned failing;  // replies answering 105, the data packet's first
    unsigned sends;
};

class TavrinDiagnosisPolls : public ::testing::TestWithParam<PollCycle> {};

// A poll that passes at once leads straight to the resend, 3 packets. With 2 failing replies the
// data packet and the first poll fail, and the remaining four polls are still sent although the
// second one passes, which makes 7. With 7 failing replies the resend fails as well, and a second
// cycle of one passing poll and one resend brings the total to 9.
TEST_P(TavrinDiagnosisPolls, OnceAPollFailsAllFivePollsAreSent)
{
    SimProcessor sim =
        UseMachine(Processor("  fault reply-status " + std::to_string(GetParam().failing) + " 0x0072 105\n"));
    TavrinController controller;
    controller.PowerSupplyDiagnosisChannelOpen();
    EXPECT_EQ(controller.PowerSupplyDiagnosisReadByte(1, 0x50, 3), 0x33);
    const std::vector<I2cPacket> requests = I2cRequests(*sim.model);
    ASSERT_EQ(requests.size(), GetParam().sends);
    for (const I2cPacket& request : requests) {
        // Data packets write the register; polls write and read nothing.
        const bool isPoll = request.Get<kvap::i2c::WriteCount>() == 0;
        EXPECT_EQ(request.Get<kvap::i2c::ReadCount>(), isPoll ? 0u : 1u);
    }
    // The exchange has to begin and end with a data packet; ending on a poll would leave no reply
    // that carries the register's value.
    EXPECT_EQ(requests.front().Get<kvap::i2c::WriteCount>(), 1u);
    EXPECT_EQ(requests.back().Get<kvap::i2c::WriteCount>(), 1u);
    controller.PowerSupplyDiagnosisChannelClose();
}

INSTANTIATE_TEST_SUITE_P(Cycles, TavrinDiagnosisPolls,
                         ::testing::Values(PollCycle{"first_poll_passes", 1, 1 + 1 + 1},
                                           PollCycle{"a_pass_after_a_failure", 2, 1 + 5 + 1},
                                           PollCycle{"four_polls_failing", 5, 1 + 5 + 1},
                                           PollCycle{"all_five_failing", 6, 1 + 5 + 1},
                                           PollCycle{"resend_failing_too", 7, 1 + 5 + 1 + 1 + 1}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TavrinDiagnosisChannel, CountsAboveThirtyTwoAreRefusedBeforeAnythingIsSent)
{
    // All 64 registers start at zero, so any other value read back must have come from this test's
    // own write.
    std::string registers = "  i2c-registers 1 0x60";
    for (int i = 0; i < 64; ++i)
        registers += " 00";
    SimProcessor sim = UseMachine(Processor(registers + "\n"));
    TavrinController controller;
    controller.PowerSupplyDiagnosisChannelOpen();
    // The first byte is the register number, 0, and bytes 1 to 32 become 0xA1 to 0xC0. The 33rd
    // byte keeps a count of 33 inside both arrays, should the refusal not happen.
    std::uint8_t source[33] = {0}, destination[33] = {};
    for (std::uint8_t i = 1; i < 33; ++i)
        source[i] = static_cast<std::uint8_t>(0xA0 + i);
    // The read count comes before the write count in the arguments: 0, 33 is refused for its write
    // count, and 33, 1 below for its read count.
    EXPECT_EQ(CaptionOf([&] { controller.PowerSupplyDiagnosisWriteRead(1, 0x60, destination, source, 0, 33); }),
              "Invalid Write Count in I2C KVAP Transaction");
    EXPECT_EQ(CaptionOf([&] { controller.PowerSupplyDiagnosisWriteRead(1, 0x60, destination, source, 33, 1); }),
              "Invalid Read Count in I2C KVAP Transaction");
    EXPECT_TRUE(I2cRequests(*sim.model).empty());
    // 32 bytes written from register 0 on, then 32 read back from register 0.
    controller.PowerSupplyDiagnosisWriteRead(1, 0x60, destination, source, 0, 32);
    // The single byte written is the register number 0; it sets where the 32 reads start.
    controller.PowerSupplyDiagnosisWriteRead(1, 0x60, destination, source, 32, 1);
    const std::vector<I2cPacket> requests = I2cRequests(*sim.model);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Get<kvap::i2c::WriteCount>(), 32u);
    EXPECT_EQ(requests[1].Get<kvap::i2c::ReadCount>(), 32u);
    // One of the 32 bytes written was the register number, so 31 data bytes reached registers 0 to
    // 30. They are source[1] to source[31]; the last byte read comes from register 31, which was
    // not written, and is left out.
    EXPECT_EQ(std::vector<std::uint8_t>(destination, destination + 31),
              std::vector<std::uint8_t>(source + 1, source + 32));
    controller.PowerSupplyDiagnosisChannelClose();
}

}  // namespace
