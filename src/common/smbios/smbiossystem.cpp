/*
 * Turns the system, base board and enclosure structures (types 1, 2 and 3) into XML records under
 * the parent. Each decoder reads bytes at fixed offsets, resolves string numbers through the
 * string table and adds the results as captioned properties in document order. A field beyond the
 * formatted area reads 0, and string 0 is empty, so a short structure yields empty text instead of
 * a bad read. The UUID byte order and the SKU and family fields depend on the process-wide SMBIOS
 * version, which must be set before decoding starts.
 */
#include <array>
#include <cstdio>

#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosdecoder.h"
#include "common/smbios/smbiosfields.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"
#include "common/smbios/smbiosversion.h"

namespace {

// Indexed directly by the wake-up byte, so the order of the entries is the encoding: 6 is "Power
// Switch". The entries are untranslated keys, passed through Translate when the property is added.
constexpr const char* kWakeUpTypes[] = {"Reserved",   "Other",        "Unknown",  "APM Timer",        "Modem Ring",
                                        "Remote LAN", "Power Switch", "PCI PME#", "AC Power Restored"};
constexpr uint8_t kWakeUpPciPme = 0x07;

// Indexed directly by the board type byte, 0 to 13; 0x0A is "Motherboard". The empty first entry
// keeps the names aligned with values that start at 1, so it must stay.
constexpr const char* kBoardTypes[] = {"",
                                       "Unknown",
                                       "Other",
                                       "Server Blade",
                                       "Connectivity Switch",
                                       "System Management Module",
                                       "Processor Module",
                                       "I/O Module",
                                       "Memory Module",
                                       "Daughter Board",
                                       "Motherboard",
                                       "Processor/Memory Module",
                                       "Processor/IO Module",
                                       "Interconnect Board"};

// Indexed by the low seven bits of the enclosure type byte, 0 to 31; 3 is "Desktop" and 0x17 is
// "Rack Mount Chassis". The empty entries at 0, 30 and 31 hold the places of values that have no
// name here.
constexpr const char* kChassisTypes[] = {"",
                                         "Other",
                                         "Unknown",
                                         "Desktop",
                                         "Low Profile Desktop",
                                         "Pizza Box",
                                         "Mini Tower",
                                         "Tower",
                                         "Portable",
                                         "Laptop",
                                         "Notebook",
                                         "Hand Held",
                                         "Docking Station",
                                         "All In One",
                                         "Sub-Notebook",
                                         "Space-saving",
                                         "Lunch Box",
                                         "Main Server Chassis",
                                         "Expansion Chassis",
                                         "Sub-Chassis",
                                         "Bus Expansion Chassis",
                                         "Peripheral Chassis",
                                         "RAID Chassis",
                                         "Rack Mount Chassis",
                                         "Sealed-case PC",
                                         "Multi-system Chassis",
                                         "CompactPCI",
                                         "AdvancedTCA",
                                         "Blade",
                                         "Blade Enclosure",
                                         "",
                                         ""};

// Answers the 16 UUID bytes at 0x08 to 0x17 as 32 uppercase hex digits without separators. Bytes
// the structure is too short to hold come out as 00.
std::string FormatUuid(const SmbiosStruct& structure)
{
    uint8_t uuid[16];
    for (std::size_t i = 0; i < sizeof uuid; ++i)
        uuid[i] = structure.Byte(0x08 + i);
    // From 2.6 on the first three fields are stored little-endian.
    if (SmbiosVersionAtLeast(2, 6)) {
        // Only the 4-, 2- and 2-byte fields are reversed; the last eight bytes keep their stored
        // order. Stored bytes 33 22 11 00 55 44 77 66 therefore print as 0011223344556677. Below
        // 2.6, or while no version has been set, the stored order is printed as it is.
        ReverseBytes(uuid, 4);
        ReverseBytes(uuid + 4, 2);
        ReverseBytes(uuid + 6, 2);
    }
    std::string text;
    for (uint8_t byte : uuid) {
        // Two digits and the terminating zero; the zero padding of the format keeps each byte at
        // exactly two digits, so 0x0A gives "0A".
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(byte));
        text += digits;
    }
    return text;
}

void AddUuidProperty(XmlObject& record, const SmbiosStruct& structure)
{
    const std::string caption = Translate("Universal Unique ID - UUID");
    if (structure.Byte(0x08) == 0xFF) {
        AddSmbiosProperty(record, "universalUniqueID", caption, Translate("UUID Not Present"));
        return;
    }
    // AddIndexedProperty takes a list of texts and an index, so the single UUID is passed as a
    // list of one with index 0.
    const std::string uuid[] = {FormatUuid(structure)};
    AddIndexedProperty(record, "universalUniqueID", caption, uuid, 0);
}

void AddWakeUpProperty(XmlObject& record, uint8_t wakeUp)
{
    // The table covers 0 to 8. A larger value adds no property at all, and the check must come
    // before both uses of the value as an index.
    if (wakeUp >= std::size(kWakeUpTypes))
        return;
    // "PCI PME#" is a signal name and stays as it is in every locale.
    const std::string text = wakeUp == kWakeUpPciPme ? kWakeUpTypes[wakeUp] : Translate(kWakeUpTypes[wakeUp]);
    AddSmbiosProperty(record, "wakeType", Translate("Wake-up Type"), text);
}

}  // namespace

void DecodeSystemInformation(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    // The record is filled locally and moved to the parent only at the end, so an exception on the
    // way leaves no half-built record in the document.
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("System Information"), "sysInfo", 1);
    AddSmbiosProperty(record, "manufacturer", Translate("Manufacturer"), strings[structure.Byte(0x04)]);
    AddSmbiosProperty(record, "productName", Translate("Product Name"), strings[structure.Byte(0x05)]);
    AddSmbiosProperty(record, "version", Translate("Version"), strings[structure.Byte(0x06)]);
    // The serial number is shown only when it passes BeginsWithAlphanumeric; otherwise a
    // translated placeholder takes its place, so the property is present either way.
    const std::string serial = strings[structure.Byte(0x07)];
    AddSmbiosProperty(record, "serialNumber", Translate("Serial Number"),
                      BeginsWithAlphanumeric(serial) ? serial : Translate("No Information Available"));
    // The four string numbers end at 0x07, so a structure of exactly 8 bytes has nothing further
    // to decode. Without this test its UUID would read as all zeros and be printed as a real one.
    if (structure.Length() > 8) {
        AddUuidProperty(record, structure);
        AddWakeUpProperty(record, structure.Byte(0x18));
        // The choice goes by the table's version, not by the structure's length. When a 2.4 or
        // later table holds a structure that ends before 0x19, both string numbers read 0 and the
        // two properties are added with empty text.
        if (SmbiosVersionAtLeast(2, 4)) {
            AddSmbiosProperty(record, "skuNumber", Translate("SKU Number"), strings[structure.Byte(0x19)]);
            AddSmbiosProperty(record, "computerFamily", Translate("Computer Family"), strings[structure.Byte(0x1A)]);
        }
    }
    parent.AddChild(std::move(record));
}

void DecodeBaseBoardInformation(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Base Board Information"), "BOARDINFO", 2);
    AddSmbiosProperty(record, "manufacturer", Translate("Manufacturer"), strings[structure.Byte(0x04)]);
    AddSmbiosProperty(record, "product", Translate("Product"), strings[structure.Byte(0x05)]);
    AddSmbiosProperty(record, "version", Translate("Version"), strings[structure.Byte(0x06)]);
    AddSmbiosProperty(record, "serialNumber", Translate("Serial Number"), strings[structure.Byte(0x07)]);
    AddSmbiosProperty(record, "assetTagNumber", Translate("Asset Tag Number"), strings[structure.Byte(0x08)]);
    // Offset 0x09 is skipped because it holds the feature flags, not a string number; the location
    // string is at 0x0A. The two bytes after it are the chassis handle, which puts the board type
    // at 0x0D.
    AddSmbiosProperty(record, "chassisLocation", Translate("Chassis Location"), strings[structure.Byte(0x0A)]);
    AddIndexedProperty(record, "baseBoardType", Translate("System Board"), TranslatedTable(kBoardTypes),
                       structure.Byte(0x0D));
    parent.AddChild(std::move(record));
}

void DecodeSystemEnclosure(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("System Enclosure or Chassis"), "chassis", 3);
    AddSmbiosProperty(record, "manufacturer", Translate("Manufacturer"), strings[structure.Byte(0x04)]);
    // The top bit of the type byte is the chassis lock flag and not part of the type, so it is
    // masked off: 0x83 becomes 3, "Desktop". Without the mask a chassis with a lock would index
    // far past the names.
    AddIndexedProperty(record, "type", Translate("Enclosure Type"), TranslatedTable(kChassisTypes),
                       structure.Byte(0x05) & 0x7Fu);
    AddSmbiosProperty(record, "version", Translate("Version"), strings[structure.Byte(0x06)]);
    AddSmbiosProperty(record, "serialNumber", Translate("Serial Number"), Trim(strings[structure.Byte(0x07)]));
    AddSmbiosProperty(record, "assetTagNumber", Translate("Asset Tag Number"), strings[structure.Byte(0x08)]);
    parent.AddChild(std::move(record));
}
