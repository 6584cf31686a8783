/*
 * Describes a PCI Express card in a numbered slot and attaches its link tests. DoID reads the link
 * at the card's bus, device and function, publishes identity and link properties, then adds the
 * lane speed test. The width and speed test follows only if the card is not Fibre Channel and
 * neither the system configuration nor the skip file turns it off. SetClassCodes and
 * SetSummaryCaption feed those decisions, so they must be called before DoID.
 */
#include "pci/pciexpresscard.h"

#include <exception>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/runmodes.h"
#include "common/system/sysconf.h"
#include "common/testframework/copyinplace.h"
#include "pci/pciexpresslink.h"
#include "pci/pciexpresslinktests.h"

PCITEST_REGISTER_CLASS(PciExpressCard)

namespace {

constexpr std::uint8_t kSerialBusClass = 0x0C;
constexpr std::uint8_t kFibreChannelSubclass = 0x04;
const char kSkipFile[] = "./pcitestskip.xml";
const char kWidthSpeedTest[] = "ExpressWidthSpeedTest";

// The descriptions' speed texts, which differ from the link tests' own.
std::string SpeedText(std::uint32_t code)
{
    // A code outside 1 to 3 gives a single blank, which differs from the empty text published when
    // no link was found.
    switch (code) {
    case 1:
        return "2.5GT/s";
    case 2:
        return "5.0GT/s";
    case 3:
        return "8.0GT/s";
    default:
        return " ";
    }
}

std::string WidthText(std::uint32_t lanes)
{
    return FormatString("x%u", lanes);
}

// Gives the first direct child with exactly this name, or null. The pointer refers into parent, so
// it must not outlive it.
const XmlObject* FirstChild(const XmlObject& parent, const std::string& name)
{
    for (auto child = parent.ChildrenBegin(); child != parent.ChildrenEnd(); ++child) {
        if (child->GetName() == name)
            return &*child;
    }
    return nullptr;
}

// Whether one "Type" rule of the skip file switches the test off for the caption.
bool RuleSkips(const XmlObject& rule, int index, const std::string& caption)
{
    const XmlObject* name = FirstChild(rule, "Name");
    // A rule that names nothing applies to no card.
    const std::string sought = name != nullptr ? name->GetText() : "";
    LogMessage("Checking PCIDev %d (%s)\n", index, sought.c_str());
    // The name may be any part of the caption, in the same letter case: Dual matches a caption of
    // Card Dual Port, dual does not.
    if (name == nullptr || caption.find(sought) == std::string::npos)
        return false;
    const XmlObject* test = FirstChild(rule, kWidthSpeedTest);
    if (test == nullptr)
        return false;
    LogMessage("expressWidthSpeedTest (%s)\n", test->GetText().c_str());
    // Only the exact text No switches the test off; a lower-case no leaves it on.
    if (test->GetText() != "No")
        return false;
    LogMessage("...Skipping expressWidthSpeedTest\n");
    return true;
}

}  // namespace

PciExpressCard::PciExpressCard() : summaryCaption_(Translate("PCI Express Card")) {}

PciExpressCard::PciExpressCard(const std::string& name)
    : Device(name, true), summaryCaption_(Translate("PCI Express Card"))
{}

PciExpressCard::PciExpressCard(const std::string& name, std::uint16_t vendorId, std::uint16_t deviceId,
                               std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint16_t slot)
    : Device(name, true), vendorId_(vendorId), deviceId_(deviceId), bus_(bus), device_(device), function_(function),
      slot_(slot), summaryCaption_(Translate("PCI Express Card"))
{}

void PciExpressCard::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    Device::Serialize(stream, storing, version);
    StreamFields(stream, storing, vendorId_, deviceId_, bus_, device_, function_, slot_, summaryCaption_, classCode_,
                 subClassCode_);
}

void PciExpressCard::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

void PciExpressCard::SetSummaryCaption(const std::string& caption)
{
    if (!caption.empty())
        summaryCaption_ = caption;
}

// On a newly built card both codes are 0 until this call, and DoID cannot recognise Fibre Channel
// without them.
void PciExpressCard::SetClassCodes(std::uint8_t classCode, std::uint8_t subClassCode)
{
    classCode_ = classCode;
    subClassCode_ = subClassCode;
}

void PciExpressCard::DoID(XmlObject& element, bool /*catalog*/)
{
    element.SetAttribute("category", Translate("System") + "|" + Translate("PCI"));
    AddLinkProperties(element);
    AddTestWithXml(new PciExpressLaneSpeedTest(this), element);
    // Class 0x0C with subclass 0x04 is Fibre Channel. Such a card keeps the lane speed test added
    // above but leaves before the width and speed test.
    if (classCode_ == kSerialBusClass && subClassCode_ == kFibreChannelSubclass)
        return;
    if (!checkSysconfToSkip(kWidthSpeedTest) && !CheckSkipFile())
        AddTestWithXml(new ExpressWidthSpeedTest(this), element);
}

void PciExpressCard::AddLinkProperties(XmlObject& element) const
{
    const PciExpressLink link = ReadPciExpressLink(bus_, device_, function_, CapabilityLog::Ids);
    std::string speed, maxSpeed;
    // When no link is found both speeds stay empty, while the widths below are still formatted
    // from link.
    if (link.found) {
        LogMessage("LinkWidth = %x LinkSpeed = %x\n", link.Width() >> 4, link.Speed());
        LogMessage("MaxLaneWidth = %x MaxLaneSpeed = %x \n", link.MaxWidth() >> 4, link.MaxSpeed());
        speed = SpeedText(link.Speed());
        maxSpeed = SpeedText(link.MaxSpeed());
    }
    // The three numbers are decimal with at least two digits each: bus 10, device 3, function 0
    // gives _100300, and a bus above 99 lengthens the text.
    element.SetAttribute("caption",
                         Translate("PCI Express Card") + FormatString("_%02d%02d%02d", bus_, device_, function_));
    const int hex = 2;
    element.AddProperty("vendorID", Translate("Vendor ID"), FormatString("%04X", vendorId_), hex);
    element.AddProperty("deviceID", Translate("Device ID"), FormatString("%04X", deviceId_), hex);
    element.AddProperty("bus", Translate("Bus"), std::to_string(bus_), XmlObject::kTechDetailProperty);
    element.AddProperty("device", Translate("Device"), std::to_string(device_), XmlObject::kTechDetailProperty);
    element.AddProperty("function", Translate("Function"), std::to_string(function_), XmlObject::kTechDetailProperty);
    element.AddProperty("slotNumber", Translate("Slot Number"), FormatString("%u", slot_),
                        XmlObject::kTechDetailProperty);
    // This is the same text that the skip file's rules are matched with, unlike the caption set
    // above.
    element.SetAttribute("description", summaryCaption_);
    element.AddProperty("pciExpressNegLinkSpeed", Translate("PCI Express Negotiated Link Speed"), speed);
    // The width lies four bits up, as in the PCI Express link registers, so it is shifted down
    // first: 0x80 becomes 8 and is shown as x8.
    element.AddProperty("pciExpressNegLinkWidth", Translate("PCI Express Negotiated Link Width"),
                        WidthText(link.Width() >> 4));
    element.AddProperty("pciExpressMaxLinkSpeedSupported", Translate("PCI Express Max Link Speed Supported"), maxSpeed);
    element.AddProperty("pciExpressMaxLinkWidthSupported", Translate("PCI Express Max Link Width Supported"),
                        WidthText(link.MaxWidth() >> 4));
}

bool PciExpressCard::checkSysconfToSkip(const std::string& testName) const
{
    LogMessage("In PciExpressCard::checkSysconfToSkip()\n");
    XmlObject entry;
    // A configuration entry that cannot be read counts as no instruction, so the test stays on.
    try {
        entry = XmlObject(GetUnprobedDeviceXmlString());
    } catch (const PmrError& error) {
        LogMessage("PciExpressCard::DoID line %d, %s\n", 175, error.caption.c_str());
        return false;
    } catch (const std::exception& error) {
        LogMessage("PciExpressCard::DoID line %d, exception: %s\n", 179, error.what());
        return false;
    }
    LogMessage("Getting pciExpressLaneWidthSpeedTest parameter from sysconf entry\n");
    const XmlObject* apparatus = entry.SelectFirst(FormatString("APPARATUS[@name='%s']", testName.c_str()));
    LogMessage("After getting pciExpressLaneWidthSpeedTest parameter\n");
    if (apparatus == nullptr)
        return false;
    LogMessage("pciExpressLaneWidthSpeedTest != NULL\n");
    // Only an enable of exactly 0 skips the test; with any other text it is kept.
    if (apparatus->GetAttribute("enable") != "0")
        return false;
    LogMessage("Skipping the %s test, skipped from sysconf file\n", testName.c_str());
    return true;
}

bool PciExpressCard::CheckSkipFile() const
{
    if (!dvmIsFactory())
        return false;
    LogMessage("Skipping tests for %s\n", summaryCaption_.c_str());
    XmlObject file;
    // A file that does not load, or whose root has another name, skips nothing.
    if (!file.Load(kSkipFile))
        return false;
    LogMessage("PCI Tests skip file loaded\n");
    if (file.GetName() != "PCIDeviceTests")
        return false;
    LogMessage("PCITestsTag found\n");
    int count = 0;
    for (auto child = file.ChildrenBegin(); child != file.ChildrenEnd(); ++child)
        count += CompareNoCase(child->GetName(), "Type") == 0 ? 1 : 0;
    LogMessage("TypeList.Size() = %d\n", count);
    bool skip = false;
    int index = 0;
    for (auto child = file.ChildrenBegin(); child != file.ChildrenEnd(); ++child) {
        // The right side of && runs only for Type children, so index numbers the rules from 1 and
        // passes over other elements. The loop goes on after a match, so the later rules are still
        // checked and logged; one matching rule is enough to skip.
        if (CompareNoCase(child->GetName(), "Type") == 0 && RuleSkips(*child, ++index, summaryCaption_))
            skip = true;
    }
    return skip;
}
