/*
 * Decodes four structure types about management hardware: management devices, their components,
 * the IPMI interface and power supplies. Each decoder fills a local record from fixed offsets and
 * moves it into the parent at the end. Small helpers translate captions, fetch strings by the
 * number stored in the structure, and turn packed bytes into text. A component names its related
 * structures by handle, and the handles are printed as they stand, without being looked up.
 */
#include "common/smbios/smbiosmanagement.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// The device names are part numbers and stay untranslated.
constexpr const char* kDeviceTypes[] = {"",
                                        "Other",
                                        "Unknown",
                                        "National Semiconductor LM75",
                                        "National Semiconductor LM78",
                                        "National Semiconductor LM79",
                                        "National Semiconductor LM80",
                                        "National Semiconductor LM81",
                                        "Analog Devices ADM9240",
                                        "Dallas Semiconductor DS1780",
                                        "Maxim 1617",
                                        "Genesys GL518SM",
                                        "Winbond W83781D",
                                        "Holtek HT82h791"};
// Has to grow if another translatable word is put before the part numbers, because DeviceTypeNames
// goes by position.
constexpr std::size_t kTranslatedDeviceTypes = 3;  // the empty entry, "Other" and "Unknown"
constexpr const char* kAddressTypes[] = {"", "Other", "Unknown", "I/O Port", "Memory", "SM Bus"};
constexpr const char* kIpmiInterfaces[] = {"Unknown", "KCS: Keyboard Controller Style",
                                           "SMIC: Server Management Interface Chip", "BT: Block Transfer",
                                           "SSIF: SMBus System Interface"};
constexpr const char* kRegisterSpacings[] = {"Successive Byte Boundaries", "32-bit Boundaries", "16-byte Boundaries",
                                             "Reserved"};

// This value in the storage address byte means that there is no address to print.
constexpr uint8_t kNoNvStorage = 0xFF;
constexpr uint8_t kInterruptInfoPresent = 0x08;

// Builds the whole list at each call, so the translated words come from Translate at that moment.
std::array<std::string, std::size(kDeviceTypes)> DeviceTypeNames()
{
    std::array<std::string, std::size(kDeviceTypes)> names;
    // Index 0 stays empty without reaching Translate, 1 and 2 are translated, and from 3 on the
    // part numbers are copied unchanged.
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = i < kTranslatedDeviceTypes && kDeviceTypes[i][0] ? Translate(kDeviceTypes[i]) : kDeviceTypes[i];
    return names;
}

// High nibble major, low nibble minor.
std::string FormatSpecRevision(uint8_t revision)
{
    char text[8];
    // 0x15 gives "1.5" and 0x20 gives "2.0". The longest result, "15.15", takes six bytes with its
    // terminator and fits the buffer.
    std::snprintf(text, sizeof text, "%u.%u", static_cast<unsigned>(revision >> 4), revision & 0x0Fu);
    return text;
}

// Translates the caption but not the value, so a caller whose value is a word has to translate it
// first.
void AddText(XmlObject& record, const char* name, const char* caption, const std::string& value)
{
    AddSmbiosProperty(record, name, Translate(caption), value);
}

// The byte at the offset is a string number, not text; the string table turns it into the text.
void AddString(XmlObject& record, const char* name, const char* caption, const SmbiosStringTable& strings,
               const SmbiosStruct& structure, std::size_t offset)
{
    AddText(record, name, caption, strings[structure.Byte(offset)]);
}

// Writes polarity and trigger mode only when the flags say they are valid, but the interrupt
// number in either case.
void AddInterrupt(XmlObject& record, uint8_t flags, uint8_t number)
{
    // Flags 0x0B have bit 3 set, so bits 1 and 0 are read as "Active High" and "Level". With flags
    // 0x03 the same two bits are ignored and neither property appears.
    if (flags & kInterruptInfoPresent) {
        AddText(record, "IntrPolarity", "Interrupt Polarity",
                Translate((flags & 0x02u) ? "Active High" : "Active Low"));
        AddText(record, "IntrTrigMode", "Interrupt Trigger Mode", Translate((flags & 0x01u) ? "Level" : "Edge"));
    }
    // Zero means that no number was given, so it is shown as a word and not as interrupt 0.
    if (number != 0)
        AddSmbiosProperty(record, "IntNumber", Translate("Interrupt Number"), uint32_t{number});
    else
        AddText(record, "IntNumber", "Interrupt Number", Translate("Unspecified"));
}

}  // namespace

void DecodeManagementDevice(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Management Device"), "managementDevice", 34);
    AddString(record, "mgmtDeviceDescription", "Management Device Description", strings, structure, 0x04);
    AddIndexedProperty(record, "mgmtDeviceType", Translate("Management Device Type"), DeviceTypeNames(),
                       structure.Byte(0x05));
    AddHex32Property(record, "mgmtDeviceAddress", Translate("Management Device Address"), structure.Dword(0x06));
    AddIndexedProperty(record, "mgmtDeviceAddressType", Translate("Management Device Address Type"),
                       TranslatedTable(kAddressTypes), structure.Byte(0x0A));
    parent.AddChild(std::move(record));
}

// The three handles are 16-bit words at the odd offsets 0x05, 0x07 and 0x09, because the one-byte
// string number at 0x04 comes before them.
void DecodeManagementDeviceComponent(const SmbiosStruct& structure, const SmbiosStringTable& strings, int,
                                     XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Management Device Component"), "mgmtDeviceComponent", 35);
    AddString(record, "mgmtDevComponentDescription", "Management Device Component Description", strings, structure,
              0x04);
    AddHex16Property(record, "mgmtDeviceHandle", Translate("Management Device Handle"), structure.Word(0x05));
    AddHex16Property(record, "mgmtDevComponentHandle", Translate("Management Device Component Handle"),
                     structure.Word(0x07));
    AddHex16Property(record, "mgmtDevThresholdHandle", Translate("Management Device Threshold Handle"),
                     structure.Word(0x09));
    parent.AddChild(std::move(record));
}

void DecodeIpmiDeviceInformation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    // Passes the same "SMBSTRUCT" as the raw dump does, where the other decoders here pass a name
    // of their own.
    AddSmbiosStructureHeader(record, structure, Translate("IPMI Device Information"), "SMBSTRUCT", structure.Type());
    const uint8_t interface = structure.Byte(0x04);
    // Codes 0 to 4 index the table; 5 and above give "Unspecified", which differs from the
    // "Unknown" of code 0.
    AddText(record, "InterfaceType", "Interface Type",
            Translate(interface < std::size(kIpmiInterfaces) ? kIpmiInterfaces[interface] : "Unspecified"));
    AddText(record, "IPMISpecRev", "IPMI Specification Version", FormatSpecRevision(structure.Byte(0x05)));
    AddText(record, "I2CSlaveAddr", "I2C Slave Address", FormatHex(structure.Byte(0x06), 2));
    const uint8_t storage = structure.Byte(0x07);
    AddText(record, "NVStorageDevAddr", "NV Storage Device Address",
            storage == kNoNvStorage ? Translate("Unavailable") : FormatHex(storage, 2));
    // The low half is kept separately because its lowest bit also tells the address space.
    const uint32_t low = structure.Dword(0x08);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0x10 give 0x100000010, padded to 16 digits.
    AddText(record, "BaseAddress", "Base Address", FormatHex((uint64_t{structure.Dword(0x0C)} << 32) | low, 16));
    // A low half of 0x0CA3 has bit 0 set and gives "IO"; 0x0CA2 gives "Memory".
    AddText(record, "BaseAddressMapping", "Base Address Mapping", Translate((low & 0x01u) ? "IO" : "Memory"));
    // One byte serves two purposes: the top two bits hold the register spacing, the low four the
    // interrupt details that AddInterrupt reads.
    const uint8_t flags = structure.Byte(0x10);
    // Shifting a byte right by 6 leaves 0 to 3, and the table has four entries, so no bound check
    // is needed. Flags 0x40 give index 1, "32-bit Boundaries".
    AddText(record, "RegisterSpacing", "Register Spacing", Translate(kRegisterSpacings[flags >> 6]));
    AddInterrupt(record, flags, structure.Byte(0x11));
    parent.AddChild(std::move(record));
}

void DecodePowerSupplyInfo(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Power Supply Info"), "PowerSupplyInfo", 39);
    // The group is a plain number, widened to 32 bits for the numeric form of AddSmbiosProperty;
    // the seven bytes after it are string numbers.
    AddSmbiosProperty(record, "PowerUnitGroup", Translate("Power Unit Group"), uint32_t{structure.Byte(0x04)});
    AddString(record, "Location", "Location", strings, structure, 0x05);
    AddString(record, "DeviceName", "Device Name", strings, structure, 0x06);
    AddString(record, "Manufacturer", "Manufacturer", strings, structure, 0x07);
    AddString(record, "SerialNumber", "Serial Number", strings, structure, 0x08);
    AddString(record, "AssetTagNumber", "Asset Tag Number", strings, structure, 0x09);
    AddString(record, "ModelPartNumber", "Model Part Number", strings, structure, 0x0A);
    AddString(record, "RevisionLevel", "Revision Level", strings, structure, 0x0B);
    parent.AddChild(std::move(record));
}
