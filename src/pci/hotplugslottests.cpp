/*
 * Runs the operator's power and LED tests on one hot-plug slot through HotplugAccess. The boolean
 * parameters choose the action, and SlotOf takes the slot number from the device the test belongs
 * to. The power test looks at card presence first, then either only checks the power state or
 * switches it and reads it back. Failures leave through FailPciTest, so a Run that returns has
 * passed.
 */
#include "pci/hotplugslottests.h"

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/translator.h"
#include "pci/hotplugaccess.h"
#include "pci/hotplugslotdevice.h"

PCITEST_REGISTER_CLASS(PCIHotplugSlotPowerTest)
PCITEST_REGISTER_CLASS(PCIHotplugLEDTest)

namespace {

constexpr std::uint32_t kEmptySlot = 0xC00;
// Used both as commands to SetSlotState and as states compared with GetSlotState. A state of 0 has
// no name here; the power test treats it as a fault after switching on, but not after switching
// off.
enum SlotState : std::uint32_t { kPowered = 1, kEnabled = 2, kDisabled = 3 };
const char kPowerFailure[] = "Hot Plug PCI Power state change failed";

std::int32_t SlotOf(const Test& test)
{
    // A missing device, or one of another type, gives slot number 0.
    const auto* slot = dynamic_cast<const hotplugslotdevice*>(test.GetDevice());
    return slot != nullptr ? static_cast<std::int32_t>(slot->GetSlotIndex()) : 0;
}

void Define(Test& test, BooleanParameter& parameter, const char* name, const char* caption, const char* description)
{
    // Each parameter starts as false, so an option the operator leaves out is off.
    parameter.Define(name, Translate(caption), Translate(description), false);
    test.AddParameter(&parameter);
}

[[noreturn]] void PowerFault(std::int32_t slot)
{
    // The slot number goes to the log only; the failure itself carries the general power message.
    // FailPciTest must not return, as this function promises the same to its callers.
    LogMessage("PCI Hot Plug test failed: power fault on slot %d\n", slot);
    FailPciTest(kPowerFailure);
}

}  // namespace

PCIHotplugSlotPowerTest::PCIHotplugSlotPowerTest(Device* device)
    : HotplugOperatorTest("PCIHotplugSlotPowerTest", device, "Hotplug PCI Power Test",
                          "This test verifies that the PCI hotplug power circuitry is functioning correctly.")
{}

void PCIHotplugSlotPowerTest::DefineParameters()
{
    Define(*this, on_, "on", "On", "Turn slot power on or verify power on");
    Define(*this, off_, "off", "Off", "Turn slot power off or verify power off");
    Define(*this, verify_, "verify", "Verify", "Verify power on-off");
    Define(*this, override_, "override", "Override", "Override slot power change protection on occupied slot");
}

bool PCIHotplugSlotPowerTest::Verify(std::int32_t slot, const char* step) const
{
    HotplugAccess access;
    const std::uint32_t state = access.GetSlotState(slot);
    LogMessage("yes %s power status =  %x\n", step, state);
    // Only a contradiction fails: with "on", state 3 is a fault but 0 passes; with "off", 1 and 2
    // are faults. With neither option, the state is just logged and passes.
    if ((state == kDisabled && on_.GetValue()) || ((state == kPowered || state == kEnabled) && off_.GetValue()))
        PowerFault(slot);
    return true;
}

bool PCIHotplugSlotPowerTest::Run(XmlObject& /*command*/)
{
    const std::int32_t slot = SlotOf(*this);
    HotplugAccess access;
    // The slot is free only when both bits of the mask are set; one bit alone still counts as
    // occupied.
    const bool occupied = (access.GetCardPresence(slot) & kEmptySlot) != kEmptySlot;
    // Verifying is allowed on an occupied slot because it reads the state without changing it.
    if (occupied && !override_.GetValue()) {
        if (verify_.GetValue())
            return Verify(slot, "verify 2");
        LogMessage("pci hotplug: skipping power test for slot %d (occupied).\n", slot);
        // Control must end here, or the code below would switch the power of an occupied slot.
        FailPciTest("Hot Plug PCI slot is occupied");
    }
    // "verify" takes precedence over switching: given with "on", it checks for power on and sends
    // no command.
    if (verify_.GetValue())
        return Verify(slot, "verify 1");
    // Stays false when neither "on" nor "off" is given, so such a run ends as a failed state
    // change.
    bool outcome = false;
    if (on_.GetValue()) {
        // With "override" the command is 2 instead of 1, even if the slot turns out to be empty.
        // "on" wins when "off" is given too.
        outcome = access.SetSlotState(slot, override_.GetValue() ? kEnabled : kPowered);
        // The state is read back before outcome is looked at, so a power fault is logged as such
        // even if the command itself reported failure.
        const std::uint32_t state = access.GetSlotState(slot);
        LogMessage("yes on power status =  %x\n", state);
        if (state == 0 || state == kDisabled)
            PowerFault(slot);
    } else if (off_.GetValue()) {
        outcome = access.SetSlotState(slot, kDisabled);
        const std::uint32_t state = access.GetSlotState(slot);
        LogMessage("yes off power status =  %x\n", state);
        if (state == kPowered || state == kEnabled)
            PowerFault(slot);
    }
    if (!outcome)
        FailPciTest(kPowerFailure);
    return true;
}

PCIHotplugLEDTest::PCIHotplugLEDTest(Device* device)
    : HotplugOperatorTest("PCIHotplugLEDTest", device, "Hotplug PCI LED Test",
                          "This test verifies that the PCI hotplug LEDs are functioning correctly.")
{}

void PCIHotplugLEDTest::DefineParameters()
{
    Define(*this, green_, "greenLED", "Green POWER LED", "Turn on-off the green POWER LED");
    Define(*this, amber_, "amberLED", "Amber ATTENTION LED", "Turn on-off the amber ATTENTION LED");
    Define(*this, on_, "on", "On", "Turn LED on");
    Define(*this, off_, "off", "Off", "Turn LED off");
}

bool PCIHotplugLEDTest::Run(XmlObject& /*command*/)
{
    const std::int32_t slot = SlotOf(*this);
    HotplugAccess access;
    bool sent = false;
    bool outcome = false;
    // Sends one LED command if its colour was chosen, and records that something was sent.
    auto send = [&](bool chosen, bool (HotplugAccess::*command)(std::int32_t)) {
        if (!chosen)
            return;
        outcome = (access.*command)(slot);
        sent = true;
    };
    if (on_.GetValue()) {
        send(green_.GetValue(), &HotplugAccess::SetPowerLedOn);
        send(amber_.GetValue(), &HotplugAccess::SetAttentionLedOn);
    } else if (off_.GetValue()) {
        send(green_.GetValue(), &HotplugAccess::SetPowerLedOff);
        send(amber_.GetValue(), &HotplugAccess::SetAttentionLedOff);
    }
    // Choosing no colour, or neither "on" nor "off", sends nothing and fails too.
    if (!sent || !outcome)
        FailPciTest("Hotplug PCI LED state change failed");
    return true;
}
