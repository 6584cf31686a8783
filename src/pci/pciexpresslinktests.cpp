/*
 * Checks the link a PCI Express card has negotiated. One test compares the width with an
 * operator's parameter; the other works out the best width and speed that card and slot have in
 * common and expects exactly those. Both take the card from the test's device and read its link
 * registers afresh on each run. Slot limits arrive as SMBIOS texts and are converted to the
 * register encoding before anything is compared, and a mismatch is reported by throwing PmrError.
 */
#include "pci/pciexpresslinktests.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosdocument.h"
#include "pci/pciexpresscard.h"
#include "pci/pciexpresslink.h"

PCITEST_REGISTER_CLASS(PciExpressLaneSpeedTest)
PCITEST_REGISTER_CLASS(ExpressWidthSpeedTest)

namespace {

// Lane counts accepted from the parameter, from slot texts and when a width is turned into text.
constexpr std::uint32_t kLaneCounts[] = {1, 2, 4, 8, 12, 16, 32};
const char kLaneCaption[] = "PCI express lane speed verification";
const char kLaneDescription[] = "Verifies that the pci express card is operating at the specified speed";
const char kWidthSpeedCaption[] = "PCI express lane width and speed verification";
const char kWidthSpeedDescription[] = "Verifies that the pci express card is operating at the expected width and speed";

// Slot types from A5h on are PCI Express slots.
constexpr long kLastNonExpressSlotType = 164;

// The width field of a valid lane count, or 0.
std::uint32_t WidthOfLanes(long lanes)
{
    // The shift puts the count into bits 9:4: 8 lanes become 0x80, 16 become 0x100. A count
    // outside the table, such as 3, gives 0, which callers treat as invalid.
    const auto* found = std::find(std::begin(kLaneCounts), std::end(kLaneCounts), lanes);
    return found != std::end(kLaneCounts) ? *found << 4 : 0;
}

// The leading decimal number of the text, as a C conversion reads it, kept in 16 bits.
std::uint16_t LeadingNumber(const std::string& text)
{
    // Reading stops at the first character that is not a digit, so "2.5 GT/s" gives 2; text that
    // does not begin with a number gives 0.
    return static_cast<std::uint16_t>(std::atoi(text.c_str()));
}

// A missing device and a device of another class both end in the logic_error, because the cast
// yields null for either.
const PciExpressCard& CardOf(const Test& test)
{
    const auto* card = dynamic_cast<const PciExpressCard*>(test.GetDevice());
    if (card == nullptr)
        throw std::logic_error("the test's device is not a PCI Express card");
    return *card;
}

// Without the capability the returned link is all zeros and no register values are logged.
PciExpressLink ReadCardLink(const PciExpressCard& card)
{
    const PciExpressLink link =
        ReadPciExpressLink(card.GetBus(), card.GetDeviceNumber(), card.GetFunction(), CapabilityLog::MissingPointer);
    if (link.found)
        LogMessage("Link capabilities = %08x status = %04x\n", link.capabilities, link.status);
    return link;
}

}  // namespace

// The final false clears the field-test flag; the base constructor sets the quick and complete
// flags.
PciExpressLaneSpeedTest::PciExpressLaneSpeedTest(Device* device)
    : PciTest("PciExpressLaneSpeedTest", device, kLaneCaption, kLaneDescription, false)
{}

void PciExpressLaneSpeedTest::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    // The base state comes first in both directions; reading has to follow the order of writing.
    Test::Serialize(stream, storing, version);
    if (storing)
        stream.AsWriter().WriteObject(laneWidth_);
    else
        stream.AsReader().ReadObject(laneWidth_);
}

void PciExpressLaneSpeedTest::DefineParameters()
{
    SetTexts(kLaneCaption, kLaneDescription);
    laneWidth_.Define("ExpLaneWidth", Translate("Expected lane width"),
                      Translate("Specify the expected width of the lane"), 1, 1, 32);
    // The parameter is handed over by address, so it has to remain a member that lives as long as
    // the test.
    AddParameter(&laneWidth_);
}

bool PciExpressLaneSpeedTest::Run(XmlObject& /*command*/)
{
    const std::uint32_t expected = WidthOfLanes(laneWidth_.GetValue());
    // The parameter is one number, so a value that is no lane count, such as 3, can get this far
    // and is refused before the hardware is read.
    if (expected == 0)
        FailPciTest("Invalid input parameter specified for the test");
    const PciExpressLink link = ReadCardLink(CardOf(*this));
    LogMessage("Comparision: %04x, %04x\n", link.Width(), expected);
    // Both sides are in register form: 4 expected lanes are 0x40. A card without the capability
    // reads 0 and fails here, since the expected value is not 0.
    if (link.Width() != expected)
        FailPciTest("Device link status does not match the specified width");
    return true;
}

ExpressWidthSpeedTest::ExpressWidthSpeedTest(Device* device)
    : PciTest("ExpressWidthSpeedTest", device, kWidthSpeedCaption, kWidthSpeedDescription, false)
{}

void ExpressWidthSpeedTest::DefineParameters()
{
    SetTexts(kWidthSpeedCaption, kWidthSpeedDescription);
}

bool ExpressWidthSpeedTest::Run(XmlObject& /*command*/)
{
    const PciExpressCard& card = CardOf(*this);
    const PciExpressLink link = ReadCardLink(card);
    // Fails the test by itself when the slot has no usable SMBIOS record, so the code below has
    // both texts.
    const SlotLimits slot = GetSlotLimits(card.GetSlotNumber());
    LogMessage("Slot Max Lane Width: %s    Speed: %s \n", slot.first.c_str(), slot.second.c_str());
    LogMessage("Raw Card Max LanwWidth: %u  Speed: %u\n", link.MaxWidth(), link.MaxSpeed());
    const std::uint32_t slotWidth = ParseSlotWidth(slot.first);
    const std::uint32_t slotSpeed = ParseSlotSpeed(slot.second);
    LogMessage("Raw slot Max LanwWidth: %u  Speed: %u\n", slotWidth, slotSpeed);
    // Fields in place can be compared directly, as a larger lane count is a larger field. A x16
    // card (0x100) in a x8 slot (0x80) is expected to run at 0x80; a card of speed code 3 in a
    // "5.0 GT/s" slot (code 2) is expected to run at code 2.
    const std::uint32_t width = std::min(link.MaxWidth(), slotWidth);
    const std::uint32_t speed = std::min(link.MaxSpeed(), slotSpeed);
    LogMessage("Raw Expected LanwWidth: %u  Speed: %u\n", width, speed);
    LogMessage("Raw Actual LanwWidth: %u  Speed: %u\n", link.Width(), link.Speed());
    const std::string cardCaption = card.GetSummaryCaption();
    // Width is checked first, so when both differ only the width is reported.
    if (link.Width() != width)
        throw PmrError(
            "PCI Express LinkWidth Mismatch",
            FormatString("Expected LaneWidth: %s and Actual LaneWidth: %s, Device: %s PCILocation: "
                         "%u:%u.%u  and PCI Slotnumber: %u",
                         LinkWidthText(width).c_str(), LinkWidthText(link.Width()).c_str(), cardCaption.c_str(),
                         card.GetBus(), card.GetDeviceNumber(), card.GetFunction(), card.GetSlotNumber()),
            "");
    if (link.Speed() != speed)
        throw PmrError(
            "PCI Express LinkSpeed Mismatch",
            FormatString("Expected LaneSpeed: %s and Actual LaneSpeed: %s, Device: %s PCILocation: "
                         "%u:%u.%u and PCI Slotnumber: %u",
                         LinkSpeedText(speed).c_str(), LinkSpeedText(link.Speed()).c_str(), cardCaption.c_str(),
                         card.GetBus(), card.GetDeviceNumber(), card.GetFunction(), card.GetSlotNumber()),
            "");
    return true;
}

ExpressWidthSpeedTest::SlotLimits ExpressWidthSpeedTest::GetSlotLimits(std::uint16_t slot)
{
    // The parsed document is a temporary that lasts until the call returns; the limits are strings
    // of their own and outlive it.
    return SlotLimitsIn(XmlObject(GetSmbiosXml()), slot);
}

ExpressWidthSpeedTest::SlotLimits ExpressWidthSpeedTest::SlotLimitsIn(const XmlObject& document, std::uint16_t slot)
{
    SlotLimits limits;
    for (auto record = document.ChildrenBegin(); record != document.ChildrenEnd(); ++record) {
        // SMBIOS type 9 is the system slot structure.
        if (record->GetName() != "structure" || record->GetAttribute("type") != "9")
            continue;
        const std::uint16_t id = LeadingNumber(record->GetProperty("SlotID"));
        // The raw attribute holds the slot type as a number and is read as decimal: 165 (A5h)
        // passes the test below, 164 does not.
        const long type = std::atol(record->GetValue("property[@name='slotType']/@raw").c_str());
        if (id != slot || type <= kLastNonExpressSlotType)
            continue;
        LogMessage("matching slots found for slot: %i, entry %i\n", slot, id);
        limits = {record->GetProperty("slotDataBusWidth"), record->GetProperty("slotLinkSpeed")};
        // The first match decides, even if one of its texts is empty; a later record with the same
        // number is not consulted.
        break;
    }
    if (limits.first.empty() || limits.second.empty())
        FailPciTest("Type 9 details not found in smbios.xml file");
    return limits;
}

std::uint32_t ExpressWidthSpeedTest::ParseSlotWidth(const std::string& text)
{
    const std::uint32_t width = WidthOfLanes(LeadingNumber(text));
    if (width == 0)
        FailPciTest("The Slot Lanewidth is out of spec");
    return width;
}

std::uint32_t ExpressWidthSpeedTest::ParseSlotSpeed(const std::string& text)
{
    // Only the whole part counts: "2.5 GT/s" gives code 1, "5.0 GT/s" code 2 and "8.0 GT/s" code
    // 3. Other numbers, 16 for instance, fail the test, and since FailPciTest does not return, no
    // value is needed after the switch.
    switch (LeadingNumber(text)) {
    case 2:
        return 1;
    case 5:
        return 2;
    case 8:
        return 3;
    default:
        FailPciTest("The Slot Lanespeed is out of spec");
    }
}

std::string ExpressWidthSpeedTest::LinkWidthText(std::uint32_t width)
{
    // The bounds admit 1 to 32 lanes, as 0x20F >> 4 is still 32. Counts inside them that are not
    // in the table, such as 3 (0x30), are caught below.
    if (width < 0x10 || width > 0x20F)
        return "Undefined";
    const std::uint32_t lanes = width >> 4;
    return WidthOfLanes(lanes) != 0 ? FormatString("x%u", lanes) : "Undefined";
}

std::string ExpressWidthSpeedTest::LinkSpeedText(std::uint32_t speed)
{
    switch (speed) {
    case 1:
        return "2.5 GT/s";
    case 2:
        return "5.0 GT/s";
    case 3:
        return "8.0 GT/s";
    default:
        return "Undefined";
    }
}
