/*
 * Compares an expander slot's installed and error flags with what verifymode says to expect.
 * DefineParameters sets up the choice; Run reads it and, on a mismatch, calls one of three helpers
 * that log the slot and fail the test. The flags are those the slot device already holds, so the
 * test reads no hardware itself.
 */
#include "pci/pciexpandertest.h"

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "pci/pciexpanderslot.h"

PCITEST_REGISTER_CLASS(PciExpanderCardSlotTest)

namespace {

const char kDescription[] = "Verifies that the pci express expander card is installed correctly";

[[noreturn]] void WrongSlot(const std::string& pairSlot)
{
    LogMessage("Expander card installed incorrectly in slot %s\n", pairSlot.c_str());
    FailPciTest("PCI Express Expander Card is installed in the wrong slot");
}

[[noreturn]] void InError(const std::string& slot)
{
    LogMessage("Expander card is installed in slot %s in error\n", slot.c_str());
    FailPciTest("PCI Express Expander Card is installed in error");
}

[[noreturn]] void NotInstalled(const std::string& slot)
{
    LogMessage("Expander card is not installed in slot %s\n", slot.c_str());
    FailPciTest("PCI Express Expander Card is not installed");
}

}  // namespace

PciExpanderCardSlotTest::PciExpanderCardSlotTest(Device* device)
    : PciTest("PciExpanderCardSlotTest", device, "PCI Express Expander Card installation verification", kDescription,
              false)
{}

void PciExpanderCardSlotTest::DefineParameters()
{
    caption = Translate("PCI Express Expander Card installation verification");
    description = Translate(kDescription);
    const std::string modeText = Translate("Verify Installed or Not Installed");
    // The default and the two option values are the very strings Run compares, so all of them must
    // change together.
    verifyMode_.Define("verifymode", modeText, modeText, "verifyinstalled");
    // Defined again before every run: the options are added once.
    if (verifyMode_.GetOptions().empty()) {
        verifyMode_.AddOption("verifyinstalled", Translate("Installed"), Translate("Installed"));
        verifyMode_.AddOption("verifynotinstalled", Translate("Not Installed"), Translate("Not Installed"));
    }
    AddParameter(&verifyMode_);
}

bool PciExpanderCardSlotTest::Run(XmlObject& /*command*/)
{
    // The null check relies on FailPciTest not returning, since slot is dereferenced right after
    // it.
    const auto* slot = dynamic_cast<const pciexpanderslotdevice*>(GetDevice());
    if (slot == nullptr)
        FailPciTest("PCI Express Expander Card is not installed");
    const bool installed = slot->IsInstalled(), error = slot->IsInError();
    if (verifyMode_.GetValue() == "verifyinstalled") {
        // Error goes first because a wrongly placed card can also leave installed false, and would
        // then be reported as not installed.
        if (error)
            WrongSlot(slot->GetSlotPairNumber());
        if (!installed)
            NotInstalled(slot->GetSlotNumber());
    } else if (verifyMode_.GetValue() == "verifynotinstalled") {
        // Both flags can be set at once; the card is then reported under the pair's slot number.
        if (installed)
            InError(error ? slot->GetSlotPairNumber() : slot->GetSlotNumber());
        if (error)
            WrongSlot(slot->GetSlotPairNumber());
    }
    return true;
}
