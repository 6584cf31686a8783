/*
 * Decodes the records 199 to 208 into XML children of the parent. Every decoder fills a local
 * record, header first, and moves it into the parent as its last step; two return early and add
 * nothing when the record is too short for one entry. Byte pairs are counted from the record's
 * length, while patches and disk images start from a claimed count that EntriesWithin limits to
 * what the record holds. Repeated entries go flat into the same record under the same names, so
 * the order of the calls is what keeps an entry's values together.
 */
#include "common/smbios/smbiosoem199.h"

#include <cstdint>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

constexpr uint8_t kSystemBoard = 0xFF;
// A patch is three double words: id at 0, date at 4 and CPUID at 8.
constexpr std::size_t kPatchSize = 12;
// An image is four signature characters, then address high, address low and length as double
// words.
constexpr std::size_t kRomImageSize = 16;

// The rack name's string number follows the fixed fields (the handle's high byte at 3 is
// no string number).
constexpr std::size_t kRackNameOffset = 9;

// Pairs of bytes from start, count from the record's length, each as two numbers.
void AddBytePairs(XmlObject& record, const SmbiosStruct& structure, std::size_t start, const char* countName,
                  const char* countCaption, const char* const (&pair)[4])
{
    // The subtraction is unsigned, so start must not lie past the record's length; both callers
    // return early for records too short to hold one pair. Length 11 with start 6 gives (11 - 6) /
    // 2 = 2 pairs, and the odd last byte is left out.
    const std::size_t count = (structure.Length() - start) / 2;
    AddNumberProperty(record, countName, countCaption, static_cast<uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        // pair holds the name and caption of a pair's first byte, then those of its second.
        AddNumberProperty(record, pair[0], pair[1], structure.Byte(start + 2 * i));
        AddNumberProperty(record, pair[2], pair[3], structure.Byte(start + 2 * i + 1));
    }
}

// Up to four characters, ending early at a zero byte.
std::string Signature(const SmbiosStruct& structure, std::size_t offset)
{
    std::string text;
    // The index is tested before the byte is read, so the loop does not go past the four-byte
    // field; 'A', 'B', 0 gives "AB".
    for (std::size_t i = 0; i < 4 && structure.Byte(offset + i) != 0; ++i)
        text += static_cast<char>(structure.Byte(offset + i));
    return text;
}

}  // namespace

// The count keeps its formula (2, not the header's 4, subtracted); a patch that does not
// lie wholly inside the record is not shown.
void DecodeCpuMicrocodePatchSupport(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("CPU Microcode Patch Support"), "CPUMicrocodePatchSupport",
                             199);
    // Length 26 claims (26 - 2) / 12 = 2 patches, and 2 is the number shown, but the 22 bytes
    // after the header hold only one whole patch, so one is listed.
    const std::size_t claimed = (structure.Length() - 2u) / kPatchSize;
    AddNumberProperty(record, "NumberOfPatches", "Number of Patches", static_cast<uint32_t>(claimed));
    const std::size_t patches = structure.EntriesWithin(4, kPatchSize, claimed);
    for (std::size_t i = 0; i < patches; ++i) {
        const std::size_t at = 4 + kPatchSize * i;
        AddHex32Property(record, "PatchID", Translate("Patch ID"), structure.Dword(at));
        AddHex32Property(record, "PatchDate", Translate("Patch Date"), structure.Dword(at + 4));
        AddHex32Property(record, "PatchCPUID", Translate("Patch CPUID"), structure.Dword(at + 8));
    }
    parent.AddChild(std::move(record));
}

void DecodeServiceRequiredDimmSpdInformation(const SmbiosStruct& structure, const SmbiosStringTable&, int,
                                             XmlObject& parent)
{
    // The first pair takes bytes 6 and 7; a shorter record adds nothing to the parent, and the
    // count in AddBytePairs cannot wrap.
    if (structure.Length() < 8)
        return;
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Service Required DIMM SPD Information"),
                             "serviceRequiredDimSpdInformation", 200);
    AddBytePairs(record, structure, 6, "NumberOfSPDBytes", "Number of SPD Entries",
                 {"SpdByteOffset", "SPD Byte Offset", "SpdByteData", "SPD Data Offset"});
    parent.AddChild(std::move(record));
}

// The address's halves follow the version byte one after the other: high at 5, low at 9.
void DecodeSalAccessTable(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("SAL Access Table"), "veltroSalAccessTable", 201);
    AddNumberProperty(record, "version", "Version", structure.Byte(4));
    // The halves stay separate properties; high 0x1 and low 0x80000000 stand for the address
    // 0x180000000.
    AddHex32Property(record, "AddressHigh", Translate("Address High"), structure.Dword(5));
    AddHex32Property(record, "AddressLow", Translate("Address Low"), structure.Dword(9));
    parent.AddChild(std::move(record));
}

void DecodeMemoryLocation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Memory Location"), "VeltroMemoryLocation", 202);
    AddNumberProperty(record, "VeltroMemoryLocationHandle", "Memory Location Handle", structure.Handle());
    // This handle ties the location to its memory device, the type 17 record; the property above
    // is the record's own handle.
    AddNumberProperty(record, "VeltroMemoryLocationType17Handle", "Memory Location Type 17 Handle", structure.Word(4));
    const uint8_t slot = structure.Byte(6);
    // Both branches use one property name, so its value is either the text for 255 or the slot
    // number.
    if (slot == kSystemBoard)
        AddSmbiosProperty(record, "VeltroMemoryLocationPhysicalSlotDesignator", Translate("Memory Physical Location"),
                          Translate("System Board"));
    else
        AddNumberProperty(record, "VeltroMemoryLocationPhysicalSlotDesignator", "Memory Physical Location", slot);
    AddNumberProperty(record, "VeltroMemoryLocationPhysicalSocketDesignator", "Memory DIMM Socket Number",
                      structure.Byte(7));
    parent.AddChild(std::move(record));
}

void DecodeUpgradeMigrationPathRomInfo(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    if (structure.Length() < 6)
        return;
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Upgrade Migration Path ROM Info"),
                             "veltroUpgradeMigrationPathRomInfo", 203);
    AddBytePairs(record, structure, 4, "numberOfRomFamilies", "Number of ROM Families",
                 {"majorVersion", "Major Version", "minorVersion", "Minor Version"});
    parent.AddChild(std::move(record));
}

void DecodeSystemRackLocator(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("System Rack Locator"), "SystemRackLocator", 204);
    AddNumberProperty(record, "SystemRackLocatorHandle", "System Rack Locator Handle", structure.Handle());
    // The rack name comes first in the output although its string number is the last byte of the
    // layout; bytes 4 to 6 are string numbers too, 7 and 8 plain counts.
    AddSmbiosProperty(record, "RackName", Translate("Rack Name"), strings[structure.Byte(kRackNameOffset)]);
    AddSmbiosProperty(record, "EnclosureName", Translate("Enclosure Name"), strings[structure.Byte(4)]);
    AddSmbiosProperty(record, "EnclosureModel", Translate("Enclosure Model"), strings[structure.Byte(5)]);
    AddSmbiosProperty(record, "EnclosureSystemBay", Translate("Enclosure System Bay"), strings[structure.Byte(6)]);
    AddNumberProperty(record, "EnclosureSystemBayQuantity", "Enclosure System Bay Quantity", structure.Byte(7));
    AddNumberProperty(record, "EnclosureSystemBaysConsumedBySystem", "Enclosure System Bays Consumed By System",
                      structure.Byte(8));
    parent.AddChild(std::move(record));
}

// The count is shown as the record claims it; only the images it wholly holds follow.
void DecodeEmbeddedRomVirtualDiskTable(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Embedded Rom Virtual Disk Table"),
                             "VeltroEmbeddedROMvirtualDiskTable", 205);
    const uint8_t claimed = structure.Byte(5);
    AddNumberProperty(record, "NumberOfRomImages", "Number of Rom Images", claimed);
    // With length 40 and 3 claimed, the 34 bytes from 6 on hold two whole images, so the count
    // reads 3 and two images follow.
    const std::size_t images = structure.EntriesWithin(6, kRomImageSize, claimed);
    for (std::size_t i = 0; i < images; ++i) {
        const std::size_t at = 6 + kRomImageSize * i;
        // The indexed form looks a value up in a table, so the signature is put in a table of one
        // entry and taken with index 0.
        const std::string signature[] = {Signature(structure, at)};
        AddIndexedProperty(record, "ImageIDSig", Translate("Image ID Signature"), signature, 0);
        AddHex32Property(record, "AddressHigh", Translate("Address High"), structure.Dword(at + 4));
        AddHex32Property(record, "AddressLow", Translate("Address Low"), structure.Dword(at + 8));
        AddHex32Property(record, "Length", Translate("Length"), structure.Dword(at + 12));
    }
    parent.AddChild(std::move(record));
}

void DecodeHotPlugMemoryExtensions(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    // A name's position is its status code, so the order must stay: code 5 is "Online Spare
    // Memory".
    static constexpr const char* kDimmStatus[] = {
        "No Information Available", "Not In Use",          "RAID Parity Memory",   "Hot Add In Progress",
        "Hot Upgrade In Progress",  "Online Spare Memory", "Mirrored Spare Memory"};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Veltro Hot Plug Memory Extensions"),
                             "VeltroHotPlugMemoryExtensions", 206);
    AddIndexedProperty(record, "DIMMstatus", Translate("DIMM Status"), TranslatedTable(kDimmStatus), structure.Byte(6));
    parent.AddChild(std::move(record));
}

// The time stamp is the packed double word at 5; seconds are counted in twos from its low
// four bits, so they stay below 31.
void DecodeHoodSensorExtensions(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    static constexpr const char* kHoodStatus[] = {"Disabled", "Notify User", "Reserved", "Setup Password",
                                                  "Hood Not Supported"};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Hood Sensor Extensions"), "VeltroHoodSensorExtensions207",
                             207);
    AddIndexedProperty(record, "HOODsensorstatus", Translate("Hood Sensor Status"), TranslatedTable(kHoodStatus),
                       structure.Byte(4));
    // From the top: year in bits 24 to 30, month 20 to 23, day 15 to 19, hour 10 to 14, minute 4
    // to 9, half the seconds 0 to 3. 0x053639EA gives year 5, month 3, day 12, 14:30:20.
    const uint32_t stamp = structure.Dword(5);
    // The year goes out as stored, 0 to 127, with no base year added.
    AddNumberProperty(record, "hood_year", "Year", (stamp >> 24) & 0x7Fu);
    AddNumberProperty(record, "hood_month", "Month", (stamp >> 20) & 0x0Fu);
    AddNumberProperty(record, "hood_day", "Day", (stamp >> 15) & 0x1Fu);
    AddNumberProperty(record, "hood_hour", "Hour", (stamp >> 10) & 0x1Fu);
    AddNumberProperty(record, "hood_minute", "Minute", (stamp >> 4) & 0x3Fu);
    AddNumberProperty(record, "hood_second", "Second", (stamp & 0x0Fu) << 1);
    parent.AddChild(std::move(record));
}

void DecodeDualChannelMemoryMode(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Dual Channel Memory Mode Enabled"), "ddrDualChannelMemory",
                             208);
    AddNumberProperty(record, "ddrDualChannelMemory", "Dual Channel Memory Mode Enabled", structure.Byte(4));
    parent.AddChild(std::move(record));
}
