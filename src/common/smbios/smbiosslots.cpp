/*
 * Decodes SMBIOS port connector (type 8) and system slot (type 9) structures into record elements.
 * Each decoder starts a local record with its header, adds properties read from fixed offsets and
 * moves the record into the parent at the end, after which nothing more can be added to it. Code
 * bytes become names through constant tables, and the link speed is derived from the slot type
 * rather than read from the structure. The PCI address is added only from SMBIOS 2.6 on.
 */
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosdecoder.h"
#include "common/smbios/smbiosnames.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"
#include "common/smbios/smbiosversion.h"

namespace {

// The position is the code: "USB" is the seventeenth entry and so 0x10, and "SAS" is the last,
// 0x21. A new name can only go at the end without shifting the others.
constexpr const char* kPortTypes00[] = {"None",
                                        "Parallel Port XT/AT Compatible",
                                        "Parallel Port PS/2",
                                        "Parallel Port ECP",
                                        "Parallel Port EPP",
                                        "Parallel Port ECP/EPP",
                                        "Serial Port XT/AT Compatible",
                                        "Serial Port 16450 Compatible",
                                        "Serial Port 16550 Compatible",
                                        "Serial Port 16550A Compatible",
                                        "SCSI Port",
                                        "MIDI Port",
                                        "Joy Stick Port",
                                        "Keyboard Port",
                                        "Mouse Port",
                                        "SSA SCSI",
                                        "USB",
                                        "FireWire (IEEE 1394)",
                                        "PCMCIA Type I",
                                        "PCMCIA Type II",
                                        "PCMCIA Type III",
                                        "Cardbus",
                                        "Access Bus Port",
                                        "SCSI II",
                                        "SCSI Wide",
                                        "PC-98",
                                        "PC-98-Hireso",
                                        "PC-H98",
                                        "Video Port",
                                        "Audio Port",
                                        "Modem Port",
                                        "Network Port",
                                        "SATA",
                                        "SAS"};
constexpr const char* kPortTypesA0[] = {"8251 Compatible", "8251 FIFO Compatible"};
constexpr const char* kPortTypesFF[] = {"Other"};
// Codes 0x22 to 0x9F and 0xA2 to 0xFE belong to no run. "Other" sits far from the rest at 0xFF and
// so has a run of its own, and the count of 256 keeps it within the table.
constexpr SmbiosNameRun kPortTypeRuns[] = {{0x00, kPortTypes00}, {0xA0, kPortTypesA0}, {0xFF, kPortTypesFF}};
constexpr SmbiosNameTable kPortTypes(kPortTypeRuns, 256);

// The blank entry holds the place of 0x00, so that "Other" falls on 0x01, "PCI" on 0x06 and "AGP
// 8X" on 0x13.
constexpr const char* kSlotTypes00[] = {"",
                                        "Other",
                                        "Unknown",
                                        "ISA",
                                        "MCA",
                                        "EISA",
                                        "PCI",
                                        "PC Card (PCMCIA)",
                                        "VL-VESA",
                                        "Proprietary",
                                        "Processor Card Slot",
                                        "Proprietary Memory Card Slot",
                                        "I/O Riser Card Slot",
                                        "NuBus",
                                        "PCI - 66MHz Capable",
                                        "AGP",
                                        "AGP 2X",
                                        "AGP 4X",
                                        "PCI-X",
                                        "AGP 8X"};
// Numbering starts again at 0xA0. From 0xA5 on, each PCI Express generation takes six codes, one
// without a width and then 1x, 2x, 4x, 8x and 16x; the ranges in kLinkSpeeds rely on this layout.
constexpr const char* kSlotTypesA0[] = {"PC-98/C20",
                                        "PC-98/C24",
                                        "PC-98/E",
                                        "PC-98/Local Bus",
                                        "PC-98/Card",
                                        "PCI Express",
                                        "PCI Express 1x",
                                        "PCI Express 2x",
                                        "PCI Express 4x",
                                        "PCI Express 8x",
                                        "PCI Express 16x",
                                        "PCI Express Gen 2",
                                        "PCI Express Gen 2 1x",
                                        "PCI Express Gen 2 2x",
                                        "PCI Express Gen 2 4x",
                                        "PCI Express Gen 2 8x",
                                        "PCI Express Gen 2 16x",
                                        "PCI Express Gen3",
                                        "PCI Express Gen3 1x",
                                        "PCI Express Gen3 2x",
                                        "PCI Express Gen3 4x",
                                        "PCI Express Gen3 8x",
                                        "PCI Express Gen3 16x"};
constexpr SmbiosNameRun kSlotTypeRuns[] = {{0x00, kSlotTypes00}, {0xA0, kSlotTypesA0}};
// 0xB7 is one past the last name: 0xA0 plus the 23 entries of the second run. AddSlotType takes
// codes from there on as out of range, so the count has to grow with that run.
constexpr SmbiosNameTable kSlotTypes(kSlotTypeRuns, 0xB7);

// Codes 0x03 to 0x07 are widths in bits and 0x08 to 0x0E are lane counts: 0x05 is "32 bit" and
// 0x0D is "16x".
constexpr const char* kDataBusWidths[] = {"",   "Other", "Unknown", "8 bit", "16 bit", "32 bit", "64 bit", "128 bit",
                                          "1x", "2x",    "4x",      "8x",    "12x",    "16x",    "32x"};
// Entry 0 is also what AddCurrentUsage falls back to for codes past the table, so it has to stay a
// word that fits them.
constexpr const char* kCurrentUsages[] = {"Unknown", "Other", "Unknown", "Available", "In Use"};

// The link speed of each generation of PCI Express slot types, written as it stands.
struct LinkSpeed {
    uint8_t first;
    uint8_t last;
    const char* text;
};
// Both ends are inclusive and the ranges do not overlap, so a slot type gets at most one speed:
// 0xAD, "PCI Express Gen 2 2x", lies between 0xAB and 0xB0 and gives "5.0 GT/s".
constexpr LinkSpeed kLinkSpeeds[] = {{0xA5, 0xAA, "2.5 GT/s"}, {0xAB, 0xB0, "5.0 GT/s"}, {0xB1, 0xB6, "8.0 GT/s"}};

constexpr uint8_t kNoAddress = 0xFF;

void AddSlotType(XmlObject& record, uint8_t slotType)
{
    const std::string caption = Translate("Slot Type");
    // A code below the count need not have a name: 0x14 to 0x9F pass this test though no run
    // covers them, and the raw value then still tells which code was read. From 0xB7 on the code
    // goes into the text instead: "Slot type out of range: (B7h)".
    if (slotType < kSlotTypes.Count())
        AddSmbiosProperty(record, "slotType", caption, kSlotTypes.Name(slotType), uint32_t{slotType});
    else
        AddSmbiosProperty(record, "slotType", caption,
                          FormatString("Slot type out of range: (%02Xh)", static_cast<unsigned>(slotType)));
    // Types outside the three ranges, such as 0x06 for PCI, get no link speed property.
    for (const LinkSpeed& speed : kLinkSpeeds) {
        if (slotType >= speed.first && slotType <= speed.last)
            AddSmbiosProperty(record, "slotLinkSpeed", Translate("Slot Link Speed"), std::string(speed.text));
    }
}

void AddCurrentUsage(XmlObject& record, uint8_t usage)
{
    const SmbiosNameTable usages(kCurrentUsages);
    // The raw keeps the byte as read even when the name falls back: 0x09 shows "Unknown" with raw
    // 9.
    AddSmbiosProperty(record, "CurrentUsage", Translate("Current Usage"),
                      usages.Name(usage < usages.Count() ? usage : 0), uint32_t{usage});
}

void AddPciAddress(XmlObject& record, uint8_t bus, uint8_t deviceFunction)
{
    // Both bytes must be 0xFF for the address to count as absent; when only one of them is, all
    // three properties are still written.
    if (bus == kNoAddress && deviceFunction == kNoAddress)
        return;
    AddSmbiosProperty(record, "PCIBus", Translate("PCI Bus"), FormatDecimal(bus));
    // The upper five bits are the device and the lower three the function: 0xFA gives device 31
    // and function 2.
    AddSmbiosProperty(record, "PCIDev", Translate("PCI Device"), FormatDecimal(deviceFunction >> 3));
    AddSmbiosProperty(record, "PCIFun", Translate("PCI Function"), FormatDecimal(deviceFunction & 0x07u));
}

}  // namespace

void DecodePortConnectorInformation(const SmbiosStruct& s, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, s, Translate("Port Connector Information"), "portInfo", 8);
    AddSmbiosProperty(record, "internalReferenceDesignator", Translate("Internal Reference Designator"),
                      strings[s.Byte(0x04)]);
    // Offsets 0x05 and 0x07, passed over here, hold the connector types of the two ends, which are
    // not reported.
    AddSmbiosProperty(record, "externalReferenceDesignator", Translate("External Reference Designator"),
                      strings[s.Byte(0x06)]);
    AddSmbiosProperty(record, "portType", Translate("Port Type"), kPortTypes.Name(s.Byte(0x08)));
    parent.AddChild(std::move(record));
}

void DecodeSystemSlots(const SmbiosStruct& s, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, s, Translate("System Slot"), "slotInfo", 9);
    AddSmbiosProperty(record, "slotDesignation", Translate("Slot Designation"), strings[s.Byte(0x04)]);
    AddSlotType(record, s.Byte(0x05));
    AddIndexedProperty(record, "slotDataBusWidth", Translate("Slot Data Bus Width"), SmbiosNameTable(kDataBusWidths),
                       s.Byte(0x06));
    AddCurrentUsage(record, s.Byte(0x07));
    AddSmbiosProperty(record, "SlotID", Translate("Slot ID"), FormatDecimal(s.Word(0x09)));
    // The bus and device/function bytes joined the structure in SMBIOS 2.6, so the version is
    // checked before their offsets are read.
    if (SmbiosVersionAtLeast(2, 6))
        AddPciAddress(record, s.Byte(0x0F), s.Byte(0x10));
    parent.AddChild(std::move(record));
}
