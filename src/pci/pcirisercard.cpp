/*
 * Detects riser cards by comparing GPIO input levels with the levels that a configuration entry
 * lists for each possible card. The GPIO function's address comes from the same entry; its level
 * register is read first, and without it no card is reported. The two riser positions are then
 * searched separately, and each match becomes a PciRiserCard that goes to the caller's sink. The
 * device itself only carries a part number and a description to stream and display.
 */
#include "pci/pcirisercard.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/pciconfig.h"
#include "common/hwaccess/portio.h"
#include "common/system/sysconf.h"
#include "common/testframework/copyinplace.h"
#include "pci/hotplugcontroller.h"
#include "pci/pcitestcomponent.h"

PCITEST_REGISTER_CLASS(PciRiserCard)

namespace {

// Marks a number not yet read. A configured 255 therefore counts as missing too.
constexpr std::uint8_t kUnset = 255;
constexpr std::uint32_t kLevelRegister = 0x38;

// The input lines compared, with the expected-level attribute of each.
struct Line {
    // Attribute of the apparatus element that gives the level expected on this line.
    const char* attribute;
    // The line's single bit in the level register.
    std::uint32_t mask;
};
constexpr std::array<Line, 4> kRiser0Lines = {
    {{"riser0_id0", 0x4000}, {"riser0_id1", 0x8000}, {"sys_id0", 0x2000}, {"sys_id1", 0x1000}}};
constexpr Line kRiser1Line = {"riser1_id0", 0x20};

// A present, non-empty decimal attribute replaces value; a text that is not a decimal
// number is logged and changes nothing. A level keeps its whole value, so one other than
// 0 or 1 never matches a line.
void ReadDecimal(const XmlObject& apparatus, const char* name, long& value)
{
    const std::string text = apparatus.GetAttribute(name);
    if (text.empty())
        return;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // Anything left after the number, as in "12x", rejects the whole text.
    if (*end != '\0') {
        LogMessage("PCI Riser card: %s is not a decimal number\n", name);
        return;
    }
    value = parsed;
}

// The same for a number of the GPIO function's address, kept in 8 bits.
void ReadDecimal(const XmlObject& apparatus, const char* name, std::uint8_t& value)
{
    // Starting from the current value keeps it when the attribute is absent or unreadable. The
    // cast keeps the low 8 bits, so 256 becomes 0.
    long parsed = value;
    ReadDecimal(apparatus, name, parsed);
    value = static_cast<std::uint8_t>(parsed);
}

bool TypeIs(const XmlObject& apparatus, const char* type)
{
    return apparatus.CompareAttribute("type", type) == 0;
}

// Name and type do not come from the entry; only the part number and description do.
std::unique_ptr<PciRiserCard> CardOf(const XmlObject& apparatus)
{
    return std::make_unique<PciRiserCard>("PciRiserCard", apparatus.GetAttribute("partnumber"),
                                          apparatus.GetAttribute("desc"));
}

// The GPIO level register, or nothing when the apparatus lacks one of its numbers.
bool ReadGpioLevels(const XmlObject& entry, std::uint32_t& levels)
{
    std::uint8_t bus = kUnset, device = kUnset, function = kUnset, offset = kUnset;
    for (auto child = entry.ChildrenBegin(); child != entry.ChildrenEnd(); ++child) {
        if (child->CompareName("APPARATUS") != 0 || child->CompareAttribute("name", "GPIO") != 0)
            continue;
        ReadDecimal(*child, "bus", bus);
        ReadDecimal(*child, "device", device);
        ReadDecimal(*child, "function", function);
        ReadDecimal(*child, "gpiooffset", offset);
        // Only the first GPIO apparatus counts, even when it is incomplete.
        break;
    }
    if (bus == kUnset || device == kUnset || function == kUnset || offset == kUnset)
        return false;
    // Bit 0 of an I/O base address register is a flag and not part of the address. A register
    // value of 0x0501 gives base 0x0500, and the levels are read at 0x0538.
    const std::uint32_t base = dvmGetPciConfigDWORD(bus, device, function, offset) & ~1u;
    levels = IoportIn(base + kLevelRegister, 4);
    return true;
}

}  // namespace

// Leaves part number and description empty; the component's catalog builds its temporary device
// this way.
PciRiserCard::PciRiserCard(const std::string& name) : Device(name, true) {}

PciRiserCard::PciRiserCard(const std::string& name, const std::string& partNumber, const std::string& description)
    : Device(name, true), partNumber_(partNumber), deviceDescription_(description)
{}

void PciRiserCard::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    Device::Serialize(stream, storing, version);
    // Writing and reading share this one field list, so its order is the stream's order.
    StreamFields(stream, storing, partNumber_, deviceDescription_);
}

void PciRiserCard::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

void PciRiserCard::DoID(XmlObject& element, bool /*catalog*/)
{
    element.SetAttribute("category", HotplugCategory());
    element.SetAttribute("caption", Translate("PCIRiserCard"));
    element.AddProperty("partNumber", Translate("Part Number"), partNumber_, XmlObject::kTechDetailProperty);
    element.AddProperty("deviceDescription", Translate("Device Description"), deviceDescription_,
                        XmlObject::kTechDetailProperty);
    element.SetAttribute("description", Translate("PCIRiserCard"));
}

void DiscoverRiserCards(const XmlObject& entry, const RiserCardSink& insert)
{
    LogMessage("PCI Riser card Discovery\n");
    std::uint32_t levels = 0;
    if (entry.IsEmpty() || !ReadGpioLevels(entry, levels))
        return;
    // Reduces a masked line to 0 or 1 so that it can be compared with the configured number.
    const auto bit = [levels](std::uint32_t mask) { return (levels & mask) != 0 ? 1 : 0; };
    // The expected levels carry over from one entry to the next.
    std::array<long, 4> expected{};
    const XmlObject* match = nullptr;
    for (auto child = entry.ChildrenBegin(); child != entry.ChildrenEnd() && match == nullptr; ++child) {
        if (child->CompareName("APPARATUS") != 0 || !TypeIs(*child, "risercard0"))
            continue;
        bool all = true;
        for (std::size_t i = 0; i < kRiser0Lines.size(); ++i) {
            // Read for every line, even after a mismatch, because a later entry may rely on the
            // value carried over.
            ReadDecimal(*child, kRiser0Lines[i].attribute, expected[i]);
            // All four lines must agree. Expecting riser0_id0 = 1, riser0_id1 = 0, sys_id0 = 1 and
            // sys_id1 = 0 matches when 0x4000 and 0x2000 are set and 0x8000 and 0x1000 are clear.
            all = all && expected[i] == bit(kRiser0Lines[i].mask);
        }
        // Points into the entry's own children, so it is valid only while the entry lives.
        if (all)
            match = &*child;
    }
    if (match != nullptr)
        insert(CardOf(*match));
    // Starts at 0 and carries over like the levels above: a first entry without the attribute
    // expects a low line.
    long expected1 = 0;
    for (auto child = entry.ChildrenBegin(); child != entry.ChildrenEnd(); ++child) {
        if (child->CompareName("APPARATUS") != 0 || !TypeIs(*child, "risercard1"))
            continue;
        ReadDecimal(*child, kRiser1Line.attribute, expected1);
        if (expected1 == bit(kRiser1Line.mask)) {
            insert(CardOf(*child));
            return;
        }
    }
}

void PCITestComponent::PciRiserCardDiscovery()
{
    // The sink captures this component and is called only during this call; each card's ownership
    // passes to InsertDevice.
    DiscoverRiserCards(GetUnprobedDeviceXml(),
                       [this](std::unique_ptr<PciRiserCard> card) { InsertDevice(std::move(card)); });
}
