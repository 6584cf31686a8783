/*
 * Presents the machine's hot-plug controllers to the test framework as one device. An
 * identification goes through DoID, which fills the element's attributes, then attaches the four
 * operator tests and the list of slots to the same element. The slot list is built outside this
 * class from the hot-plug data file, so the device itself keeps no slot data.
 */
#include "pci/hotplugcontroller.h"

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/copyinplace.h"
#include "pci/hotplugcontrollertests.h"
#include "pci/hotplugdiscovery.h"

PCITEST_REGISTER_CLASS(HotPlugController)

HotPlugController::HotPlugController(const std::string& name) : Device(name, true) {}

void HotPlugController::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    Device::Serialize(stream, storing, version);
    // The same loop runs for storing and loading, after the base class's part, so changing the
    // array's length or this order changes the stream's layout.
    for (std::uint32_t& word : reserved_)
        StreamField(stream, storing, word);
}

void HotPlugController::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

void HotPlugController::DoID(XmlObject& element, bool catalog)
{
    LogMessage("HotPlugController::DoID(XmlObject& xoDevice, bool catalogRequested) \n");
    const std::string caption = Translate("PCI Hotplug Controllers");
    element.SetAttribute("category", HotplugCategory());
    element.SetAttribute("caption", caption);
    element.SetAttribute("description", caption);
    // A catalog request ends with the names: no tests and no slot list are added.
    if (catalog)
        return;
    LogMessage("hotplug: Hotplug controller detected..\n");
    AddTests(element);
    AddSlotInfo(element);
}

void HotPlugController::AddTests(XmlObject& element)
{
    LogMessage("hotplug: Adding tests.\n");
    AddTestWithXml(new PCIHotplugTest(this), element);
    AddTestWithXml(new HotplugLEDCountTest(this), element);
    AddTestWithXml(new PCIHotplugLEDRandomTest(this), element);
    AddTestWithXml(new PushbuttonHotplugTest(this), element);
}

void HotPlugController::AddSlotInfo(XmlObject& element)
{
    LogMessage("hotplug: Add hotplug slot info.\n");
    AppendHotplugSlotSummary(element);
}

std::string HotplugCategory()
{
    return Translate("System") + "|" + Translate("PCI");
}
