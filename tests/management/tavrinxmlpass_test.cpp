// XML configuration scripts passed through the management processor's diagnosis
// channel: the parts that go out, the answers kept, STATUS and busy answers, and the
// bounds on what a part may answer.
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "common/foundation/pmrerror.h"
#include "common/management/tavrincontroller.h"
#include "common/platform/waitclock.h"
#include "interfaces/kvappacket.h"
#include "simprocessor.h"
#include "support/fakewaitclock.h"

namespace {

namespace fs = std::filesystem;
using Part = std::pair<unsigned, std::string>;  // part number, text

// The lines go in as they are, so each must bring its own newline, or the closing "end" would run
// on from the last of them.
std::string Processor(const std::string& lines)
{
    return "device management-processor\n" + lines + "end\n";
}

// An answer whose text holds double quotes, which a description line cannot.
std::string ReplyFile(const std::string& name, std::uint32_t code, const std::string& text)
{
    // The name is part of the path, so answers with different names do not overwrite each other
    // when one test writes several before the processor reads them.
    const fs::path path = fs::path(testing::TempDir()) / ("tavrinxml-" + name + ".xml");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is handed out. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
    return "  xml-reply-file " + std::to_string(code) + " " + path.string() + "\n";
}

// The pass-through parts the processor received, each checked against its size field.
std::vector<Part> Parts(const ManagementProcessorModel& model)
{
    std::vector<Part> parts;
    for (const auto& request : model.Requests()) {
        if (LoadLittleEndian<std::uint16_t>(request.data() + kvap::Command::offset) != kvap::kXmlPart)
            continue;
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void. A bad part is reported and still listed.
        EXPECT_EQ(LoadLittleEndian<std::uint16_t>(request.data()), request.size());
        EXPECT_EQ(LoadLittleEndian<std::uint16_t>(request.data() + kvap::Reserved::offset), 0u);
        // Everything after the header counts as text, so a terminating zero sent along would show
        // up as a difference. A part with only a header gives an empty string.
        parts.emplace_back(LoadLittleEndian<std::uint16_t>(request.data() + kvap::Sequence::offset),
                           std::string(request.begin() + kvap::kHeaderSize, request.end()));
    }
    return parts;
}

// Returns the failure's caption, or a text that matches no expected caption, so a missing failure
// shows up in the comparison. Other exception types pass through and fail the test.
std::string CaptionOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const PmrError& error) {
        return error.caption;
    }
    return "no failure";
}

TEST(TavrinXmlPassThrough, CommandGoesBetweenHeaderPartsAndOnlyItsAnswersAreKept)
{
    // Code 0 carries text and more follows; code 1 ends the part. The first two answers belong to
    // part 0, the lone 1 to part 1, and the last four to part 2, the command. Part 3 finds the
    // list used up and still ends normally.
    SimProcessor sim = UseMachine(Processor(R"(  xml-reply 0 "<header-answer/>"
  xml-reply 1 "<header-done/>"
  xml-reply 1
  xml-reply 0 "<a/>"
  xml-reply 0 "<b/>"
  xml-reply 0 "<c/>"
  xml-reply 1 "<done/>"
)"));
    TavrinController controller;
    const std::string command = R"(<GET_CONFIG SECTION="network"/>)";
    std::string reply = "kept:";
    controller.SendXmlPassThrough(command, reply);
    // The answers are appended to what the caller's string already holds. Texts of parts 0 and 1
    // are dropped, and so is "<done/>", since it came with the ending code.
    EXPECT_EQ(reply, "kept:<a/><b/><c/>");
    const std::vector<Part> expected = {
        {0, "<?xml version=\"1.0\"?>\r\n"}, {1, "<Vmtrx VERSION=\"2.24\"/>"}, {2, command}, {3, ""}};
    EXPECT_EQ(Parts(*sim.model), expected);
    // The whole-command call opens a channel itself and must leave none behind, neither in the
    // controller nor in the processor.
    EXPECT_EQ(controller.DiagnosisChannel(), nullptr);
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

TEST(TavrinXmlPassThrough, StatusAttributeDecidesSuccess)
{
    // A missing STATUS counts as success and a quoted zero does too. An unquoted value fails even
    // when it is zero, so the quotes are part of what is accepted.
    struct Case {
        std::string name, text;
        bool succeeds;
    };
    const Case cases[] = {
        {"zero", R"(<R STATUS="0x0000" MSG="done"/>)", true},
        {"none", "<R MSG=none/>", true},
        {"four", R"(<R STATUS="0x0004"/>)", false},
        {"unquoted", "<R STATUS=0x0000/>", false},
    };
    // The first case must still succeed with its exact text, so the size an answer claims may not
    // decide how much text is taken from it.
    std::string lines = "  fault bad-size 1 0x0043\n";  // the first answer claims 0xFFFF bytes
    for (const Case& c : cases)
        lines += ReplyFile(c.name, 0, c.text) + "  xml-reply 1\n";
    SimProcessor sim = UseMachine(Processor(lines));
    TavrinController controller;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed part closes the channel and a successful one leaves it open. The channel opened
        // for "zero" therefore serves "none" and "four", and "unquoted" needs a new one.
        if (controller.DiagnosisChannel() == nullptr)
            controller.PowerSupplyDiagnosisChannelOpen();
        std::string reply;
        try {
            controller.SendXmlPassThroughPart("<Q/>", reply, 2);
            EXPECT_TRUE(c.succeeds);
            EXPECT_EQ(reply, c.text);
        } catch (const PmrError& error) {
            EXPECT_FALSE(c.succeeds);
            EXPECT_EQ(error.caption, "KVAP Packet XML passthrough status returned an error");
            // The refused answer travels in the error's text, while the caller's string stays
            // empty.
            EXPECT_EQ(error.text, c.text);
            EXPECT_EQ(reply, "");
            EXPECT_EQ(controller.DiagnosisChannel(), nullptr);
        }
    }
    // The last case has failed and closed the channel already, so this close runs with none open.
    controller.PowerSupplyDiagnosisChannelClose();
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

TEST(TavrinXmlPassThrough, BusyPartGoesOutAgainAfterASecond)
{
    // Two busy answers cost two sends. The third send brings "<early/>" and then busy again, so a
    // fourth goes out and brings "<late/>". Code 2 ends a part successfully, just as 1 does.
    SimProcessor sim = UseMachine(Processor(R"(  xml-replies 2 0x80000004
  xml-reply 0 "<early/>"
  xml-reply 0x80000004
  xml-reply 0 "<late/>"
  xml-reply 2
)"));
    TavrinController controller;
    controller.PowerSupplyDiagnosisChannelOpen();
    // Read after the opening, so that pauses made while opening do not count towards the three of
    // 1000 ms.
    const std::uint64_t before = SleptMs();
    std::string reply;
    controller.SendXmlPassThroughPart("<Q/>", reply, 2);
    EXPECT_EQ(SleptMs() - before, 3000u);
    // Text that came before a busy answer is kept when the part is sent again.
    EXPECT_EQ(reply, "<early/><late/>");
    EXPECT_EQ(Parts(*sim.model), std::vector<Part>(4, {2, "<Q/>"}));
    controller.PowerSupplyDiagnosisChannelClose();
}

TEST(TavrinXmlPassThrough, FifthBusyAnswerIsAFailureAndClosesTheChannel)
{
    SimProcessor sim = UseMachine(Processor("  xml-replies 5 0x80000004\n"));
    TavrinController controller;
    std::string reply = "untouched";
    EXPECT_EQ(CaptionOf([&] { controller.SendXmlPassThrough("<Q/>", reply); }), "KVAP Packet XML passthrough busy");
    EXPECT_EQ(reply, "untouched");
    // Busy answers hit the first header part, so the command itself never goes out. Five sends
    // have four pauses between them, hence at least 4000 ms.
    EXPECT_EQ(Parts(*sim.model), std::vector<Part>(5, {0, "<?xml version=\"1.0\"?>\r\n"}));
    EXPECT_GE(SleptMs(), 4000u);
    EXPECT_EQ(controller.DiagnosisChannel(), nullptr);
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

TEST(TavrinXmlPassThrough, PartAnswersAreCappedInCountAndSize)
{
    const std::string full(kvap::xmlpart::kMaxText, 'x');  // fills the reply buffer, no zero after it
    // Division rounds down, so this many full answers stay within the text limit and one more
    // passes it.
    const std::size_t fullCount = TavrinController::kMaxXmlReplyText / full.size();
    const std::size_t manyCount = TavrinController::kMaxXmlReplies;
    struct Case {
        std::size_t count;
        std::string text;
        bool fits;
    };
    const Case cases[] = {{manyCount, "<r/>", true},
                          {manyCount + 1, "<r/>", false},
                          {fullCount, full, true},
                          {fullCount + 1, full, false}};
    std::string lines;
    // Answers are used up in the order written, so the description must follow the order of the
    // cases.
    for (const Case& c : cases)
        lines += "  xml-replies " + std::to_string(c.count) + " 0 \"" + c.text + "\"\n  xml-reply 1\n";
    SimProcessor sim = UseMachine(Processor(lines));
    TavrinController controller;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " answers of " + std::to_string(c.text.size()));
        controller.PowerSupplyDiagnosisChannelOpen();
        std::string reply;
        if (c.fits) {
            controller.SendXmlPassThroughPart("<Q/>", reply, 2);
            std::string expected;
            for (std::size_t i = 0; i < c.count; ++i)
                expected += c.text;
            // Compared with == so that a mismatch prints a byte count instead of the very long
            // texts.
            EXPECT_TRUE(reply == expected) << reply.size() << " bytes";
        } else {
            // Both limits give the same caption. Answers gathered before the limit was passed are
            // not handed to the caller.
            EXPECT_EQ(CaptionOf([&] { controller.SendXmlPassThroughPart("<Q/>", reply, 2); }),
                      "KVAP Packet XML passthrough answer too large");
            EXPECT_TRUE(reply.empty());
        }
        controller.PowerSupplyDiagnosisChannelClose();  // drops what is still queued
    }
}

TEST(TavrinXmlPassThrough, CommandLongerThanAPartIsRefusedBeforeAnythingGoesOut)
{
    SimProcessor sim = UseMachine(Processor(""));
    TavrinController controller;
    std::string reply;
    const std::string longest(kvap::xmlpart::kMaxText, 'c');
    // One character over the limit is refused before even the header parts are sent; exactly the
    // limit is accepted below.
    EXPECT_EQ(CaptionOf([&] { controller.SendXmlPassThrough(longest + "c", reply); }),
              "KVAP Packet XML passthrough command too long");
    EXPECT_TRUE(Parts(*sim.model).empty());
    controller.SendXmlPassThrough(longest, reply);  // every part answered with code 1
    const std::vector<Part> parts = Parts(*sim.model);
    // ASSERT, because parts[2] is read next and would be out of range in a shorter list.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[2], Part(2, longest));
    EXPECT_EQ(reply, "");
}

TEST(TavrinXmlPassThrough, WithoutAProcessorItFailsAndReleasesTheSemaphore)
{
    UseMachine("");
    TavrinController controller;
    std::string reply = "untouched";
    // Had the first failure kept the semaphore, the second call could not reach the same
    // initialization error without waiting. The bound on slept time below covers both calls.
    for (int call = 0; call < 2; ++call)  // the second call finds the semaphore free again
        EXPECT_EQ(CaptionOf([&] { controller.SendXmlPassThrough("<Q/>", reply); }),
                  "TKRCIINIT function status returned an error : 2");
    EXPECT_EQ(reply, "untouched");
    EXPECT_LT(SleptMs(), 1000u);
}

// Every look at the time finds 30 s gone.
class SteppingClock : public WaitClock {
public:
    // The step is added before returning, so the first look gives 30 s and the eighth after it 270
    // s. That uses up a limit of 240 s long before 100 answers are read.
    std::uint64_t NowMs() override { return now_ += 30000; }
    void Pause(std::uint32_t ms) override { now_ += ms; }

private:
    std::uint64_t now_ = 0;
};

TEST(TavrinXmlPassThrough, AnswersThatDoNotEndInTimeFail)
{
    SimProcessor sim = UseMachine(Processor("  xml-replies 100 0 \"<r/>\"\n"));
    TavrinController controller;
    controller.PowerSupplyDiagnosisChannelOpen();
    std::string reply;
    const std::string caption = CaptionOf([&] {
        // Declared before the guard that holds its address, so it is destroyed after it, also when
        // the call throws. The channel was opened earlier and is closed later, outside this
        // clock's reach.
        SteppingClock clock;
        const ScopedWaitClock installed(&clock);
        controller.SendXmlPassThroughPart("<Q/>", reply, 2);
    });
    EXPECT_EQ(caption, "KVAP Packet XML passthrough timed out");  // 100 answers are well below the cap
    EXPECT_EQ(reply, "");
    controller.PowerSupplyDiagnosisChannelClose();
}

// Every pause takes almost two minutes, whatever it was asked for.
class SlowPauseClock : public WaitClock {
public:
    std::uint64_t NowMs() override { return now_; }
    // Time moves only here, so nothing but busy pauses uses up the limit. Two of them give 239,500
    // ms and leave 500 ms, less than the 1000 ms a busy pause asks for.
    void Pause(std::uint32_t) override { now_ += 119750; }

private:
    std::uint64_t now_ = 0;
};

TEST(TavrinXmlPassThrough, NoBusyPauseRunsPastTheDeadline)
{
    // Four busy answers are one fewer than the five that fail as busy, so only the deadline can
    // end this part.
    SimProcessor sim = UseMachine(Processor("  xml-replies 4 0x80000004\n"));
    TavrinController controller;
    controller.PowerSupplyDiagnosisChannelOpen();
    std::string reply;
    const std::string caption = CaptionOf([&] {
        SlowPauseClock clock;
        const ScopedWaitClock installed(&clock);
        controller.SendXmlPassThroughPart("<Q/>", reply, 2);
    });
    // Two pauses end 239.5 s in; a third would pass the 240 s, so the third busy answer ends it.
    EXPECT_EQ(caption, "KVAP Packet XML passthrough timed out");
    // The send after the second pause is still in time; there is no fourth.
    EXPECT_EQ(Parts(*sim.model).size(), 3u);
    controller.PowerSupplyDiagnosisChannelClose();
}

}  // namespace
