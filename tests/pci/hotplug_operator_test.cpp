// The operator tests of the hot-plug controller and slots, answered as an operator would
// answer them from what the simulated controller shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/foundation/xmlobject.h"
#include "common/testframework/random.h"
#include "hotplug_fixture.h"
#include "pci/hotplugcontrollertests.h"
#include "pci/hotplugslotdevice.h"

namespace {

// Indicator states as the slot views report them. Code here tests for equality, so any other state
// counts as neither on nor off.
constexpr std::uint32_t kOn = 1, kOff = 3;

// Gives only the slot lines of a controller block, so calls can be joined to mix kinds, in slot
// order.
std::string SlotLines(int count, const char* kind = "occupied")
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += std::string("  slot ") + kind + "\n";
    return lines;
}

class HotplugOperator : public HotplugTest {
protected:
    // Replaces the machine and starts from an empty device set, so the names count from 0 again in
    // each loop pass. The controllers are scanned before the slot devices are made, and each
    // device is described once before a test runs on it.
    void Discover(const std::string& machine)
    {
        UseMachine(machine);
        Component().DeleteDevices();
        Component().HotplugPCIDiscovery();
        Component().HotplugPCISlotDiscovery();
        for (Device* device : Component().GetDevices())
            device->ToXml(false);
    }
    // The result element of one run through the harness.
    XmlObject Run(const std::string& device, const std::string& test, const std::string& parameters = "")
    {
        // The parameters are pasted in as ready-made attributes, quotes included. With retries at
        // 0 there is a single try, so one wrong answer decides the result. The device has to
        // exist, as the pointer is used at once.
        XmlObject command("<runTest device='" + device + "' test='" + test + "' retries='0' " + parameters + "/>");
        return XmlObject(Component().FindDevice(device)->RunTest(command));
    }
    static std::string State(const XmlObject& result) { return result.GetAttribute("currentState"); }
    // An empty text stands for a result without an error element, which is what passing cases
    // expect.
    static std::string Error(const XmlObject& result)
    {
        const XmlObject* error = result.SelectFirst("error");
        return error != nullptr ? error->GetAttribute("caption") : "";
    }
    // Counts the lit indicators of one colour (or both) as the operator sees them.
    std::uint32_t Lit(bool amber, bool green) const
    {
        // A slot with both indicators lit counts twice when both colours are asked for, so two
        // fully lit slots give 4.
        std::uint32_t count = 0;
        for (const ShpcSlotView& slot : Slots())
            count += (amber && slot.attention == kOn ? 1 : 0) + (green && slot.power == kOn ? 1 : 0);
        return count;
    }
    // The operator's count for the question asked: as an option's position.
    std::string Answer(const XmlObject& prompt, int offBy) const
    {
        // The question may be in the text attribute or in the element's own text; the attribute is
        // preferred.
        const std::string text = prompt.GetAttribute("text", prompt.GetText());
        const bool amber = text.find("AMBER") != std::string::npos;
        const bool green = text.find("GREEN") != std::string::npos;
        // A question that names a colour comes from the count test and is answered for that colour
        // only; one that names none comes from the random test and covers both. Three lit ambers
        // give position 3, because Cancel takes position 0. Five lit indicators in the random test
        // give position 4, because there the 1 stands at position 0.
        const std::uint32_t count = amber || green ? Lit(amber, green) : Lit(true, true);
        // The count test's options are Cancel, 1, ..., N; the random test's 1, ..., 2N, Cancel.
        const int position = amber || green ? static_cast<int>(count) : static_cast<int>(count) - 1;
        return std::to_string(position + offBy);
    }
};

TEST(HotplugCountDraw, PartsOneAndTwoLightEverySlotWithAnAnswerOffered)
{
    // Fixed seeds keep the run repeatable. One generator serves all the combinations of a seed, so
    // the draws also start from many different points of its sequence.
    for (std::int32_t seed = 0; seed < 1760; seed += 7) {
        cRandomNumber random(seed);
        for (std::uint32_t slots = 1; slots <= 8; ++slots)
            for (std::uint32_t first = 1; first <= slots; ++first) {
                // A drawn 0 counts as 1, since a part that lights nothing would have no number
                // among the options 1 to N.
                const std::uint32_t second = std::max<std::uint32_t>(DrawSecondCount(random, slots, first), 1);
                // Part one lights from the first slot up and part two from the last down, so
                // together they miss no slot only if the counts add up to at least the number of
                // slots. With 4 slots and 1 in part one, part two has to light 3 or 4.
                ASSERT_GE(second + first, slots) << seed << " " << slots << " " << first;
                ASSERT_LE(second, slots) << seed << " " << slots << " " << first;
            }
    }
}

TEST_F(HotplugOperator, TheLedTestPassesOnYesAndResetsTheIndicatorsEitherWay)
{
    // Position 0 is the yes answer and position 1 the no.
    for (const char* answer : {"0", "1"}) {
        // The occupied slot starts enabled and the empty one disabled, which makes the reset
        // differ between them.
        Discover(ControllerMachine(SlotLines(1) + SlotLines(1, "empty")));
        std::vector<std::uint32_t> seen;
        SetOperator([&](const XmlObject&) {
            seen.push_back(Lit(true, true));
            return std::string(answer);
        });
        const XmlObject result = Run("HotplugController0", "HotplugTest");
        // One question is asked, and at that moment both indicators of both slots are lit: 2 * 2 =
        // 4.
        EXPECT_EQ(seen, (std::vector<std::uint32_t>{4})) << answer;
        EXPECT_EQ(State(result), answer == std::string("0") ? "passed" : "failed");
        EXPECT_EQ(Error(result), answer == std::string("0") ? "" : "User failed hotplug PCI LED test.");
        ASSERT_FALSE(Slots().empty());
        // The reset follows each slot's own state instead of setting one value everywhere, and it
        // has to happen after a failed answer too.
        EXPECT_EQ(Slots()[0].power, kOn);  // enabled: power back on
        EXPECT_EQ(Slots()[0].attention, kOff);
        EXPECT_EQ(Slots()[1].power, kOff);  // disabled: dark
    }
}

TEST_F(HotplugOperator, TheCountTestPassesATruthfulOperatorAndFailsOneOffByOne)
{
    // With one slot, an answer one too low is position 0, which is Cancel, and that run is
    // expected to end as failed too.
    struct Case {
        int slots;
        int offBy;
        const char* state;
    } cases[] = {{1, 0, "passed"}, {4, 0, "passed"}, {4, -1, "failed"}, {1, -1, "failed"}};  // one less: always offered
    for (const Case& c : cases) {
        Discover(ControllerMachine(SlotLines(c.slots)));
        int asked = 0;
        SetOperator([&](const XmlObject& prompt) {
            ++asked;
            // Choices may arrive as option or as button elements, so both are counted. There is
            // one for each slot plus Cancel.
            EXPECT_EQ(prompt.ChildrenNamed("option").size() + prompt.ChildrenNamed("button").size(),
                      static_cast<std::size_t>(c.slots + 1));
            return Answer(prompt, c.offBy);
        });
        const XmlObject result = Run("HotplugController0", "HotplugLEDCountTest");
        EXPECT_EQ(State(result), c.state) << c.slots << " " << c.offBy;
        // A truthful operator is asked four times, for two parts in each of two colours. The first
        // wrong answer ends the run.
        EXPECT_EQ(asked, c.offBy == 0 ? 4 : 1) << c.slots;
        for (const ShpcSlotView& slot : Slots()) {
            EXPECT_EQ(slot.power, kOn);  // both on after a pass; reset (power on) after a failure
            EXPECT_EQ(slot.attention, c.offBy == 0 ? kOn : kOff);
        }
    }
}

TEST_F(HotplugOperator, TheRandomTestOffersTwiceTheSlotsAndWantsThePositionOfTheCount)
{
    // The second round answers one position too high. If all 6 indicators were lit, that would be
    // position 6, which is Cancel and not a count.
    for (int offBy : {0, 1}) {
        Discover(ControllerMachine(SlotLines(3)));
        std::vector<std::string> options;
        SetOperator([&](const XmlObject& prompt) {
            for (auto child = prompt.ChildrenBegin(); child != prompt.ChildrenEnd(); ++child)
                options.push_back(child->GetAttribute("caption", child->GetText()));
            return Answer(prompt, offBy);
        });
        const XmlObject result = Run("HotplugController0", "PCIHotplugLEDRandomTest");
        EXPECT_EQ(State(result), offBy == 0 ? "passed" : "failed");
        // Three slots have 6 indicators, so the choices are 1 to 6 and Cancel. The list gathers
        // over all prompts, so 7 also means that only one question was asked.
        EXPECT_EQ(options.size(), 7u);
        for (const ShpcSlotView& slot : Slots()) {
            EXPECT_EQ(slot.power, kOn);
            EXPECT_EQ(slot.attention, kOff);
        }
    }
}

TEST_F(HotplugOperator, WithoutSlotsTheOperatorTestsEndFailed)
{
    // This machine has no controller, so the discovery makes no device; the test puts one in by
    // hand below.
    Discover("function 00:00.0\nend\n");
    SetOperator([](const XmlObject&) { return std::string("0"); });
    // Inserted without a number but found as HotplugController0, since the component adds the
    // number on insertion. The device is then described once, as Discover does for the others.
    Component().InsertDevice(std::make_unique<HotPlugController>("HotplugController"));
    Component().FindDevice("HotplugController0")->ToXml(false);
    for (const char* test : {"HotplugLEDCountTest", "PCIHotplugLEDRandomTest", "PushbuttonHotplugTest"})
        EXPECT_EQ(State(Run("HotplugController0", test, "PushbuttonTimeout='0'")), "failed") << test;
}

TEST_F(HotplugOperator, ThePushbuttonTestWaitsForEveryPressWithinTheExtensions)
{
    // Press lines give a slot and a time in milliseconds on the fake clock. Attention is expected
    // off for a slot whose press was seen and on for one still waited for. In the second case the
    // later presses come after the 60 seconds, each 15 seconds after the one before, so they count
    // only because a press extends the wait. In the last case the press at 10 seconds does not
    // stretch the 30 seconds as far as 31.
    struct Case {
        const char* label;
        std::string presses;
        std::string timeout;
        const char* state;
        std::vector<std::uint32_t> attention;
    } cases[] = {
        {"T = 0, nobody presses", "", "0", "failed", {kOn, kOn, kOn, kOn}},
        {"presses inside the extensions",
         "  press 1 50000\n  press 2 65000\n  press 3 80000\n  press 4 95000\n",
         "60",
         "passed",
         {kOff, kOff, kOff, kOff}},
        {"one slot never pressed",
         "  press 1 10000\n  press 2 20000\n  press 4 30000\n",
         "30",
         "failed",
         {kOff, kOff, kOn, kOff}},
        {"a press after the extension ran out",
         "  press 1 10000\n  press 2 31000\n",
         "30",
         "failed",
         {kOff, kOn, kOn, kOn}},
    };
    for (const Case& c : cases) {
        Discover(ControllerMachine(SlotLines(4) + c.presses));
        // Set after the discovery, so that the press times count from the start of the run and not
        // from the set-up.
        clock.now = 0;
        clock.step = 25;  // each reading of the clock passes 25 ms: the sweep never pauses
        SetOperator([](const XmlObject&) { return std::string("0"); });
        const XmlObject result =
            Run("HotplugController0", "PushbuttonHotplugTest", "PushbuttonTimeout='" + c.timeout + "'");
        // Stops the clock again, so that later readings, including those of the next discovery, no
        // longer move it.
        clock.step = 0;
        EXPECT_EQ(State(result), c.state) << c.label;
        std::vector<std::uint32_t> attention;
        for (const ShpcSlotView& slot : Slots())
            attention.push_back(slot.attention);
        EXPECT_EQ(attention, c.attention) << c.label;
    }
}

TEST_F(HotplugOperator, ThePushbuttonDeadlineHoldsAcrossAWrapOfTheTickCount)
{
    // The press comes 0x2000 ms, about 8 seconds, after the start and so well inside the 30
    // seconds.
    Discover(ControllerMachine(SlotLines(1) + "  press 1 0x100001000\n"));
    // A deadline 30000 ms ahead does not fit in 32 bits and wraps to 25904, which is below the
    // current count. Comparing the two values directly would see it as already past.
    clock.now = 0xFFFFF000;  // 4 s before the 32-bit tick count wraps; the press 4 s after
    clock.step = 25;
    SetOperator([](const XmlObject&) { return std::string("0"); });
    EXPECT_EQ(State(Run("HotplugController0", "PushbuttonHotplugTest", "PushbuttonTimeout='30'")), "passed");
    clock.step = 0;
    // Shows that the run ended soon after the wrap and did not wait for another round of the
    // count.
    EXPECT_LT(clock.now, 0x100000000u + 30000);
}

TEST_F(HotplugOperator, ATimeoutAboveSixtyIsRefusedBeforeTheRun)
{
    Discover(ControllerMachine(SlotLines(1)));
    int asked = 0;
    // Counts the prompts: a refused parameter must stop the run before the operator is asked and
    // before any indicator is lit.
    SetOperator([&](const XmlObject&) { return ++asked, std::string("0"); });
    const XmlObject result = Run("HotplugController0", "PushbuttonHotplugTest", "PushbuttonTimeout='61'");
    EXPECT_NE(State(result), "passed");
    EXPECT_NE(result.ToString().find("Parameter outside acceptable range"), std::string::npos) << result.ToString();
    EXPECT_EQ(asked, 0);
    ASSERT_FALSE(Slots().empty());
    EXPECT_EQ(Slots()[0].attention, kOff);
}

// An operator who gives no answer, or one that is not offered, ends the try early; the
// harness then tries again. However the run ends, the slots are as the run found them:
// the masks the first try saw (not the ones it set) and the indicators reset.
TEST_F(HotplugOperator, AnEarlyEndOfAnyTryPutsTheSlotsBackAsTheRunFoundThem)
{
    // Answer 5 lies outside the choices of all the tests used here with two slots, except that it
    // is simply no valid position; an empty answer gives no reply. Either way the try ends early,
    // and the second reply then belongs to the retry.
    struct Case {
        const char* test;
        std::vector<std::string> replies;  // to the prompts in turn; "" gives no answer
        const char* state;
    } cases[] = {
        {"HotplugTest", {"", ""}, "failed"},
        {"HotplugTest", {"5", "0"}, "passed"},
        {"HotplugLEDCountTest", {"", ""}, "failed"},
        {"HotplugLEDCountTest", {"5", "5"}, "failed"},
        {"PCIHotplugLEDRandomTest", {"", ""}, "failed"},
        {"PushbuttonHotplugTest", {"", ""}, "failed"},
        {"PushbuttonHotplugTest", {"5", "0"}, "passed"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.test) + " " + c.replies[0] + "/" + c.replies[1];
        // Both buttons held from the start: a push-button try that gets to its sweep passes.
        Discover(ControllerMachine(SlotLines(1) + SlotLines(1, "empty") +
                                   "  press 1 0 1000000000\n  press 2 0 1000000000\n"));
        // Once the replies are used up the operator stays silent and the counter stops, so it
        // never indexes past the list.
        std::size_t asked = 0;
        SetOperator([&](const XmlObject&) { return asked < c.replies.size() ? c.replies[asked++] : std::string(); });
        // One retry allows two tries, and each try here asks once before it ends or passes, which
        // gives the two questions expected below.
        XmlObject command("<runTest device='HotplugController0' test='" + std::string(c.test) +
                          "' retries='1' PushbuttonTimeout='0'/>");
        const XmlObject result(Component().FindDevice("HotplugController0")->RunTest(command));
        EXPECT_EQ(State(result), c.state) << label;
        EXPECT_EQ(asked, 2u) << label;
        const std::vector<ShpcSlotView> slots = Slots();
        ASSERT_EQ(slots.size(), 2u);
        for (const ShpcSlotView& slot : slots) {
            EXPECT_EQ(slot.masks, 0u) << label;
            EXPECT_EQ(slot.attention, kOff) << label;
        }
        EXPECT_EQ(slots[0].power, kOn) << label;   // enabled
        EXPECT_EQ(slots[1].power, kOff) << label;  // disabled
    }
}

// Part 1 lights the first P slots upward, part 2 the last Q from the last slot down.
TEST_F(HotplugOperator, TheCountTestLightsPartOneFromTheFirstSlotUpAndPartTwoFromTheLastDown)
{
    Discover(ControllerMachine(SlotLines(4)));
    // Part one of a 4-slot run with 2 lit would be recorded as 1, 2 and part two with 3 lit as 4,
    // 3, 2.
    std::vector<std::vector<int>> lit;  // per question: the slots lit since the last one, in order
    SetOperator([&](const XmlObject& prompt) {
        // The current prompt is already in the list, so sizes 1 and 2 are the first two questions
        // and 3 and 4 the last two. Each pair lights its indicators with a different command code.
        const std::string code = Prompts().size() <= 2 ? " command 0x10:" : " command 0x4:";
        std::vector<int> slots;
        // Only lines since the previous question are read, so each list holds the commands of one
        // part. The slot number starts 6 characters after the start of " slot ".
        for (const std::string& line : NewJournalLines())
            if (line.find(code) != std::string::npos)
                slots.push_back(std::stoi(line.substr(line.find(" slot ") + 6)));
        lit.push_back(slots);
        return Answer(prompt, 0);
    });
    EXPECT_EQ(State(Run("HotplugController0", "HotplugLEDCountTest")), "passed");
    ASSERT_EQ(lit.size(), 4u);
    for (std::size_t question = 0; question < lit.size(); ++question) {
        const std::vector<int>& slots = lit[question];
        ASSERT_FALSE(slots.empty()) << question;
        // Questions alternate between the parts, so the odd positions 1 and 3 are part two.
        const bool partTwo = question % 2 == 1;
        EXPECT_EQ(slots.front(), partTwo ? 4 : 1) << question;
        for (std::size_t i = 1; i < slots.size(); ++i)
            EXPECT_EQ(slots[i], slots[i - 1] + (partTwo ? -1 : 1)) << question;
    }
}

// The cancel arrives while the question is open, and the answer given is the failing one. Three
// retries would still be left, so a single prompt proves that the cancel ended the run.
TEST_F(HotplugOperator, ACancelBetweenTriesEndsTheRun)
{
    Discover(ControllerMachine(SlotLines(2)));
    SetOperator([&](const XmlObject&) {
        Component().FindDevice("HotplugController0")->FindTest("HotplugTest")->Cancel();
        return std::string("1");
    });
    XmlObject command("<runTest device='HotplugController0' test='HotplugTest' retries='3'/>");
    const XmlObject result(Component().FindDevice("HotplugController0")->RunTest(command));
    EXPECT_EQ(State(result), "canceled");
    EXPECT_EQ(Prompts().size(), 1u);
}

TEST_F(HotplugOperator, ThePowerTestProtectsOccupiedSlotsAndChecksTheStateReadBack)
{
    // The command count tells a refusal from a failed attempt: an occupied slot without override
    // is left alone with 0 commands, while a power fault shows 1 command and a state that did not
    // change. Verify sends nothing and only compares, so verify with off fails on a slot that is
    // on.
    struct Case {
        const char* label;
        const char* slot;  // the slot line's kind and options
        const char* parameters;
        const char* state;
        const char* error;
        std::uint32_t slotState;  // after the run
        std::uint32_t commands;
    } cases[] = {
        {"occupied, on", "occupied", "on='1'", "failed", "Hot Plug PCI slot is occupied", 2, 0},
        {"occupied, on, override", "occupied", "on='1' override='1'", "passed", "", 2, 1},
        {"occupied, verify", "occupied", "verify='1' off='1'", "failed", "Hot Plug PCI Power state change failed", 2,
         0},
        {"occupied, verify only", "occupied", "verify='1'", "passed", "", 2, 0},
        {"empty, on", "empty", "on='1'", "passed", "", 1, 1},
        {"empty, off", "empty", "off='1'", "passed", "", 3, 1},
        {"empty, nothing chosen", "empty", "", "failed", "Hot Plug PCI Power state change failed", 3, 0},
        {"empty, power fault", "empty power-fault", "on='1'", "failed", "Hot Plug PCI Power state change failed", 3, 1},
    };
    for (const Case& c : cases) {
        // Each machine has a single slot, so HOTPLUGPCISLOT0 and the first slot view are the same
        // slot.
        Discover(ControllerMachine(std::string("  slot ") + c.slot + "\n"));
        const XmlObject result = Run("HOTPLUGPCISLOT0", "PCIHotplugSlotPowerTest", c.parameters);
        EXPECT_EQ(State(result), c.state) << c.label;
        EXPECT_EQ(Error(result), c.error) << c.label;
        ASSERT_FALSE(Slots().empty());
        EXPECT_EQ(Slots()[0].state, c.slotState) << c.label;
        EXPECT_EQ(Slots()[0].commands, c.commands) << c.label;
    }
}

TEST_F(HotplugOperator, TheIndicatorTestsOutcomeIsItsLastCommand)
{
    // When on and off are both requested the indicators end lit, so on has the last word. In the
    // refusing case the indicators do light, yet the run fails, because the command status decides
    // the result and not the indicators.
    struct Case {
        const char* label;
        const char* parameters;
        const char* machine;
        const char* state;
        std::uint32_t power, attention;
    } cases[] = {
        {"green on", "greenLED='1' on='1'", "", "passed", kOn, kOff},
        {"both on, on and off", "greenLED='1' amberLED='1' on='1' off='1'", "", "passed", kOn, kOn},
        {"amber off", "amberLED='1' off='1'", "", "passed", kOn, kOff},
        {"green off", "greenLED='1' off='1'", "", "passed", kOff, kOff},
        {"no LED chosen", "on='1'", "", "failed", kOn, kOff},
        {"the controller refuses", "greenLED='1' amberLED='1' on='1'", "  command-status 4\n", "failed", kOn, kOn},
    };
    for (const Case& c : cases) {
        Discover(ControllerMachine(std::string(c.machine) + "  slot occupied\n"));
        const XmlObject result = Run("HOTPLUGPCISLOT0", "PCIHotplugLEDTest", c.parameters);
        EXPECT_EQ(State(result), c.state) << c.label;
        // The expected error follows from the expected state: each failing case shares one
        // caption, whether no LED was chosen or the controller refused.
        EXPECT_EQ(Error(result), std::string(c.state) == "passed" ? "" : "Hotplug PCI LED state change failed")
            << c.label;
        ASSERT_FALSE(Slots().empty());
        EXPECT_EQ(Slots()[0].power, c.power) << c.label;
        EXPECT_EQ(Slots()[0].attention, c.attention) << c.label;
    }
}

}  // namespace
