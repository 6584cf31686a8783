#include "pci/hotplugcontrollertests.h"

#include <algorithm>
#include <vector>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/translator.h"
#include "common/testframework/random.h"
#include "pci/hotplugaccess.h"

PCITEST_REGISTER_CLASS(PCIHotplugTest)
PCITEST_REGISTER_CLASS(HotplugLEDCountTest)
PCITEST_REGISTER_CLASS(PCIHotplugLEDRandomTest)
PCITEST_REGISTER_CLASS(PushbuttonHotplugTest)

namespace {

const char kLedDescription[] = "This test verifies that the PCI hotplug LEDs are functioning correctly.";
constexpr std::uint32_t kAttentionOff = 3;
constexpr std::uint32_t kPressExtensionMs = 20000;

// The slots of one run: first to last, count of them (0 without the data file; never
// more than kMostHotplugSlots, so Last() cannot overflow).
struct SlotRange {
    explicit SlotRange(HotplugAccess& access) : count(access.GetSlotCount()), first(access.GetFirstSlot()) {}
    std::int32_t Last() const { return first + count - 1; }
    std::int32_t count;
    std::int32_t first;
};

// perSlot for the slots from..to that have an entry in the file, rising, or falling
// when downward; the others have no registers to act on.
template <class PerSlot>
void ForSlots(std::int32_t from, std::int32_t to, PerSlot perSlot, bool downward = false)
{
    std::vector<std::int32_t> slots = HotplugAccess::SlotsPresent(from, to);
    if (downward)
        std::reverse(slots.begin(), slots.end());
    for (const std::int32_t slot : slots)
        perSlot(slot);
}

// The steps of one try. When they end by an exception (an operator who gave no answer,
// or one not offered; a refused access) the slots are put back first, as far as they
// can be, so no exit leaves indicators lit or events masked; then the exception goes on.
template <class Steps, class PutBack>
auto PuttingBackOnError(Steps steps, PutBack putBack) -> decltype(steps())
{
    try {
        return steps();
    } catch (...) {
        try {
            putBack();
        } catch (...) {
            // The first error tells why the try ended.
            LogMessage("hotplug: the slots could not all be put back after the try ended early.\n");
        }
        throw;
    }
}

// A draw of 1 to the count; with no slot the run still asks about one.
std::uint32_t DrawFirstCount(cRandomNumber& random, std::int32_t slots)
{
    return random.Random(static_cast<std::uint32_t>(std::max(slots - 1, 0))) + 1;
}

std::int32_t AskCount(Test& test, const std::string& question, const Test::OptionList& options)
{
    return test.PromptValue(question, options, "button", "500", "200", "");
}

// Whether the 32-bit tick count has reached the deadline; right across a wrap of the
// count as long as the two lie less than 2^31 ms apart.
bool Reached(std::uint32_t now, std::uint32_t deadline)
{
    return static_cast<std::int32_t>(now - deadline) >= 0;
}

// The four counts of the count test, asked in turn; false at the first one the operator
// got wrong.
bool AllCountsRight(Test& test, HotplugAccess& access, const SlotRange& slots)
{
    LogMessage("Hotplug: COUNT TEST.\n");
    LogMessage("Number of slots = %d\n", slots.count);
    LogMessage("First slot = %d\n", slots.first);
    LogMessage("Last slot = %d\n", slots.Last());
    access.AllSlotsLedsOff();
    cRandomNumber random(-1);
    Test::OptionList options{Translate("Cancel")};
    for (std::int32_t n = 1; n <= slots.count; ++n)
        options.push_back(std::to_string(n));

    struct Colour {
        bool (HotplugAccess::*light)(std::int32_t);
        const char* part1;
        const char* part2;
        const char* response1;
        const char* response2;
        bool green;
    };
    const Colour colours[] = {
        {&HotplugAccess::SetAttentionLedOn, "Part 1: How many AMBER LEDs do you see on?",
         "Part 2: How many AMBER LEDs do you see on?", "Response A1", "Response A2", false},
        {&HotplugAccess::SetPowerLedOn, "Part 1: How many GREEN LEDs do you see on?",
         "Part 2: How many GREEN LEDs do you see on?", "Response G1", "Response G2", true},
    };
    for (const Colour& colour : colours) {
        const auto light = [&](std::int32_t slot) { (access.*colour.light)(slot); };
        if (colour.green)
            access.AllSlotsLedsOff();
        const std::uint32_t first = DrawFirstCount(random, slots.count);
        LogMessage("SlotsToTurnOn = %d\n", static_cast<int>(first));
        ForSlots(slots.first, slots.first + static_cast<std::int32_t>(first) - 1, light);
        std::int32_t reply = AskCount(test, Translate(colour.part1), options);
        LogMessage("%s = %d, expecting  %d\n", colour.response1, reply, static_cast<int>(first));
        if (reply != static_cast<std::int32_t>(first))
            return false;

        access.AllSlotsLedsOff();
        LogMessage("SlotsNotTested = %d\n", slots.count - static_cast<std::int32_t>(first));
        std::uint32_t second = DrawSecondCount(random, static_cast<std::uint32_t>(std::max(slots.count, 0)), first);
        if (colour.green)
            second = std::max<std::uint32_t>(second, 1);
        LogMessage("SlotsToTurnOn2 = %d\n", static_cast<int>(second));
        second = std::max<std::uint32_t>(second, 1);
        // From the last slot down, so parts 1 and 2 meet from either end.
        ForSlots(slots.Last() - static_cast<std::int32_t>(second) + 1, slots.Last(), light, true);
        if (colour.green)
            LogMessage("setting up for prompt box.\n");
        reply = AskCount(test, Translate(colour.part2), options);
        LogMessage("%s = %d, expecting  %d\n", colour.response2, reply, static_cast<int>(second));
        if (reply != static_cast<std::int32_t>(second))
            return false;
    }
    return true;
}

// Sweeps the slots until every one was pressed or the deadline passed: the timeout
// bounds the wait for the first press, each press gives 20 s for the next.
bool EverySlotPressed(HotplugAccess& access, const SlotRange& slots, std::int32_t timeoutSeconds)
{
    std::uint32_t deadline = HotplugAccess::GetTicks() + static_cast<std::uint32_t>(timeoutSeconds) * 1000u;
    std::int32_t pressed = 0;
    bool passed = false;
    do {
        ForSlots(slots.first, slots.Last(), [&](std::int32_t slot) {
            const std::uint32_t button = access.GetAttentionButtonState(slot);
            const std::uint32_t attention = (access.GetSlotRegister(slot) >> 4) & 0x3;
            if (button != 0 && attention != kAttentionOff) {
                access.SetAttentionLedOff(slot);
                ++pressed;
                deadline = HotplugAccess::GetTicks() + kPressExtensionMs;
            }
            passed = passed || pressed == slots.count;
        });
    } while (!passed && !Reached(HotplugAccess::GetTicks(), deadline));
    return passed;
}

}  // namespace

PCIHotplugTest::PCIHotplugTest(Device* device)
    : HotplugOperatorTest("HotplugTest", device, "Hotplug PCI LED Test", kLedDescription, true)
{}

bool PCIHotplugTest::Run(XmlObject& /*command*/)
{
    HotplugAccess access;
    const std::int32_t reply = PuttingBackOnError(
        [&] {
            access.AllSlotsLedsOn();
            return PromptButtons(Translate("Are all PCI Hotplug LEDs on?"), Translate("Yes"), Translate("No"));
        },
        [&] { access.AllSlotsResetLeds(); });
    access.AllSlotsResetLeds();
    if (reply != 0)
        FailPciTest("User failed hotplug PCI LED test.");
    return true;
}

HotplugLEDCountTest::HotplugLEDCountTest(Device* device)
    : HotplugOperatorTest("HotplugLEDCountTest", device, "Hotplug PCI LED count Test", kLedDescription)
{}

void HotplugLEDCountTest::DefineParameters()
{
    Describe("Hotplug PCI LED count Test", kLedDescription);
}

std::uint32_t DrawSecondCount(cRandomNumber& random, std::uint32_t slots, std::uint32_t first)
{
    const std::uint32_t dark = slots > first ? slots - first : 0;
    return dark + random.Random(slots - dark);
}

bool HotplugLEDCountTest::Run(XmlObject& /*command*/)
{
    HotplugAccess access;
    const SlotRange slots(access);
    const bool counted =
        PuttingBackOnError([&] { return AllCountsRight(*this, access, slots); }, [&] { access.AllSlotsResetLeds(); });
    access.AllSlotsResetLeds();
    if (!counted)
        FailPciTest("User failed hotplug PCI count test.");
    access.AllSlotsLedsOn();
    return true;
}

PCIHotplugLEDRandomTest::PCIHotplugLEDRandomTest(Device* device)
    : HotplugOperatorTest("PCIHotplugLEDRandomTest", device, "Hotplug PCI LED random Test", kLedDescription)
{}

bool PCIHotplugLEDRandomTest::Run(XmlObject& /*command*/)
{
    HotplugAccess access;
    const SlotRange slots(access);
    cRandomNumber random(-1);
    const auto lit = static_cast<std::int32_t>(DrawFirstCount(random, slots.count));
    const auto reset = [&] { ForSlots(slots.first, slots.Last(), [&](std::int32_t slot) { access.ResetLeds(slot); }); };
    const std::int32_t reply = PuttingBackOnError(
        [&] {
            ForSlots(slots.first, slots.Last(), [&](std::int32_t slot) { access.SetLedsOff(slot); });
            ForSlots(slots.first, slots.first + lit - 1, [&](std::int32_t slot) { access.SetLedsOn(slot); });
            OptionList options;
            for (std::int32_t n = 1; n <= 2 * slots.count; ++n)
                options.push_back(std::to_string(n));
            options.push_back(Translate("Cancel"));
            return AskCount(*this, Translate("How many PCI Hotplug LEDs are turned on?"), options);
        },
        reset);
    reset();
    if (reply != 2 * lit - 1)
        FailPciTest("User failed hotplug PCI random test.");
    return true;
}

PushbuttonHotplugTest::PushbuttonHotplugTest(Device* device)
    : HotplugOperatorTest("PushbuttonHotplugTest", device, "Hotplug PCI Pushbutton Test",
                          "This test verifies that the PCI hotplug pushbuttons are functioning correctly.")
{}

void PushbuttonHotplugTest::DefineParameters()
{
    timeout_.Define("PushbuttonTimeout", Translate("Timeout"), Translate("Timeout"), 30, 0, 60);
    AddParameter(&timeout_);
}

void PushbuttonHotplugTest::BeginRun(XmlObject& /*command*/)
{
    masksBeforeRun_.clear();
}

bool PushbuttonHotplugTest::Run(XmlObject& /*command*/)
{
    const std::int32_t timeoutSeconds = timeout_.GetValue();
    HotplugAccess access;
    const SlotRange slots(access);
    const auto restoreMasks = [&] {
        for (const auto& [slot, mask] : masksBeforeRun_)
            access.resetpushbuttonmode(slot, mask);
    };
    const bool passed = PuttingBackOnError(
        [&] {
            // A retry masks the slots again but keeps the masks the first try found.
            ForSlots(slots.first, slots.Last(),
                     [&](std::int32_t slot) { masksBeforeRun_.try_emplace(slot, access.setpushbuttonmode(slot)); });
            ForSlots(slots.first, slots.Last(), [&](std::int32_t slot) { access.SetAttentionLedOn(slot); });
            PromptButtons(Translate("Press OK when ready to start PCI hot plug pushbutton test, then press all of "
                                    "the pushbuttons until the amber LED turns off."),
                          Translate("OK"));
            return EverySlotPressed(access, slots, timeoutSeconds);
        },
        [&] {
            restoreMasks();
            ForSlots(slots.first, slots.Last(), [&](std::int32_t slot) { access.SetAttentionLedOff(slot); });
        });
    restoreMasks();
    if (!passed)
        FailPciTest("User failed hotplug PCI pushbutton test.");
    return true;
}
