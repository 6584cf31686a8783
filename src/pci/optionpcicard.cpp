/*
 * Puts one placeholder device into factory runs so that the option card test has something to hang
 * on. Discovery inserts the device, and its identification fills in fixed texts and attaches the
 * test.
 */
#include "pci/optionpcicard.h"

#include <memory>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/runmodes.h"
#include "common/testframework/copyinplace.h"
#include "pci/optioncardvertest.h"
#include "pci/pcitestcomponent.h"

PCITEST_REGISTER_CLASS(OptionPciCard)

OptionPciCard::OptionPciCard(const std::string& name) : Device(name, true) {}

void OptionPciCard::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

void OptionPciCard::DoID(XmlObject& element, bool /*catalog*/)
{
    const std::string caption = Translate("Option Card");
    element.SetAttribute("category", Translate("System") + "|" + caption);
    element.SetAttribute("caption", caption);
    element.SetAttribute("description", caption);
    // The catalog flag is ignored, so the test is attached in both kinds of identification.
    AddTestWithXml(new OptionCardVerTest(this), element);
}

void PCITestComponent::OptionPciCardDiscovery()
{
    // Outside factory mode no device is inserted.
    if (!dvmIsFactory())
        return;
    LogMessage("Option PCI card Discovery\n");
    InsertDevice(std::make_unique<OptionPciCard>("OptionPciCard0"));
}
