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

// The slots of one run: first to last, count of them (0 without the data file).
struct SlotRange {
    explicit SlotRange(HotplugAccess& access) : count(access.GetSlotCount()), first(access.GetFirstSlot()) {}
    std::int32_t Last() const { return first + count - 1; }
    std::int32_t count;
    std::int32_t first;
};

template <class PerSlot>
void ForSlots(std::int32_t from, std::int32_t to, PerSlot perSlot)
{
    for (std::int32_t slot = from; slot <= to; ++slot)
        perSlot(slot);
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

}  // namespace

PCIHotplugTest::PCIHotplugTest(Device* device)
    : HotplugOperatorTest("HotplugTest", device, "Hotplug PCI LED Test", kLedDescription, true)
{
}

bool PCIHotplugTest::Run(XmlObject& /*command*/)
{
    HotplugAccess access;
    access.AllSlotsLedsOn();
    const std::int32_t reply =
        PromptButtons(Translate("Are all PCI Hotplug LEDs on?"), Translate("Yes"), Translate("No"));
    access.AllSlotsResetLeds();
    if (reply != 0)
        FailPciTest("User failed hotplug PCI LED test.");
    return true;
}

HotplugLEDCountTest::HotplugLEDCountTest(Device* device)
    : HotplugOperatorTest("HotplugLEDCountTest", device, "Hotplug PCI LED count Test", kLedDescription)
{
}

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
    LogMessage("Hotplug: COUNT TEST.\n");
    LogMessage("Number of slots = %d\n", slots.count);
    LogMessage("First slot = %d\n", slots.first);
    LogMessage("Last slot = %d\n", slots.Last());
    access.AllSlotsLedsOff();
    cRandomNumber random(-1);
    OptionList options{Translate("Cancel")};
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
         "Part 2: How many AMBER LEDs do you see on?", "Response A1",
         "Response A2", false},
        {&HotplugAccess::SetPowerLedOn, "Part 1: How many GREEN LEDs do you see on?",
         "Part 2: How many GREEN LEDs do you see on?", "Response G1",
         "Response G2", true},
    };
    auto mismatch = [&access] {
        access.AllSlotsResetLeds();
        FailPciTest("User failed hotplug PCI count test.");
    };
    for (const Colour& colour : colours) {
        if (colour.green)
            access.AllSlotsLedsOff();
        const std::uint32_t first = DrawFirstCount(random, slots.count);
        LogMessage("SlotsToTurnOn = %d\n", static_cast<int>(first));
        ForSlots(slots.first, slots.first + static_cast<std::int32_t>(first) - 1,
                 [&](std::int32_t slot) { (access.*colour.light)(slot); });
        std::int32_t reply = AskCount(*this, Translate(colour.part1), options);
        LogMessage("%s = %d, expecting  %d\n", colour.response1, reply, static_cast<int>(first));
        if (reply != static_cast<std::int32_t>(first))
            mismatch();

        access.AllSlotsLedsOff();
        LogMessage("SlotsNotTested = %d\n", slots.count - static_cast<std::int32_t>(first));
        std::uint32_t second = DrawSecondCount(random, static_cast<std::uint32_t>(std::max(slots.count, 0)), first);
        if (colour.green)
            second = std::max<std::uint32_t>(second, 1);
        LogMessage("SlotsToTurnOn2 = %d\n", static_cast<int>(second));
        second = std::max<std::uint32_t>(second, 1);
        ForSlots(slots.Last() - static_cast<std::int32_t>(second) + 1, slots.Last(),
                 [&](std::int32_t slot) { (access.*colour.light)(slot); });
        if (colour.green)
            LogMessage("setting up for prompt box.\n");
        reply = AskCount(*this, Translate(colour.part2), options);
        LogMessage("%s = %d, expecting  %d\n", colour.response2, reply, static_cast<int>(second));
        if (reply != static_cast<std::int32_t>(second))
            mismatch();
    }
    access.AllSlotsResetLeds();
    access.AllSlotsLedsOn();
    return true;
}

PCIHotplugLEDRandomTest::PCIHotplugLEDRandomTest(Device* device)
    : HotplugOperatorTest("PCIHotplugLEDRandomTest", device, "Hotplug PCI LED random Test", kLedDescription)
{
}

bool PCIHotplugLEDRandomTest::Run(XmlObject& /*command*/)
{
    HotplugAccess access;
    const SlotRange slots(access);
    cRandomNumber random(-1);
    const auto lit = static_cast<std::int32_t>(DrawFirstCount(random, slots.count));
    ForSlots(slots.first, slots.Last(), [&](std::int32_t slot) { access.SetLedsOff(slot); });
    ForSlots(slots.first, slots.first + lit - 1, [&](std::int32_t slot) { access.SetLedsOn(slot); });
    OptionList options;
    for (std::int32_t n = 1; n <= 2 * slots.count; ++n)
        options.push_back(std::to_string(n));
    options.push_back(Translate("Cancel"));
    const std::int32_t reply = AskCount(*this, Translate("How many PCI Hotplug LEDs are turned on?"), options);
    ForSlots(slots.first, slots.Last(), [&](std::int32_t slot) { access.ResetLeds(slot); });
    if (reply != 2 * lit - 1)
        FailPciTest("User failed hotplug PCI random test.");
    return true;
}

PushbuttonHotplugTest::PushbuttonHotplugTest(Device* device)
    : HotplugOperatorTest("PushbuttonHotplugTest", device, "Hotplug PCI Pushbutton Test",
                          "This test verifies that the PCI hotplug pushbuttons are functioning correctly.")
{
}

void PushbuttonHotplugTest::DefineParameters()
{
    timeout_.Define("PushbuttonTimeout", Translate("Timeout"), Translate("Timeout"), 30, 0, 60);
    AddParameter(&timeout_);
}

bool PushbuttonHotplugTest::Run(XmlObject& /*command*/)
{
    const std::int32_t timeoutSeconds = timeout_.GetValue();
    HotplugAccess access;
    const SlotRange slots(access);
    std::vector<std::uint16_t> masks;
    ForSlots(slots.first, slots.Last(), [&](std::int32_t slot) { masks.push_back(access.setpushbuttonmode(slot)); });
    ForSlots(slots.first, slots.Last(), [&](std::int32_t slot) { access.SetAttentionLedOn(slot); });
    PromptButtons(Translate("Press OK when ready to start PCI hot plug pushbutton test, then press all of the "
                            "pushbuttons until the amber LED turns off."),
                  Translate("OK"));

    // The timeout bounds the wait for the first press; each press gives 20 s for the next.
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

    std::size_t saved = 0;
    ForSlots(slots.first, slots.Last(), [&](std::int32_t slot) { access.resetpushbuttonmode(slot, masks[saved++]); });
    if (!passed)
        FailPciTest("User failed hotplug PCI pushbutton test.");
    return true;
}
