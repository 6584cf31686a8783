/*
 * Decodes the records 209 to 217 into XML children of the parent. Fields sit at fixed offsets and
 * go out as numbers, hex values or table names, and each finished record is moved into the parent
 * last. The MAC address list takes its names and captions from the caller, so its code is not tied
 * to record 209. The version indicator needs more work: FirmwareVersion picks a text layout by a
 * format byte and hands back up to two texts, which the decoder turns into properties. The MAC and
 * diode lists are limited by EntriesWithin to entries the record holds.
 */
#include "common/smbios/smbiosoem209.h"

#include <cstdint>
#include <cstdio>

#include "common/foundation/debuglog.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// A location byte, a bus byte and the six address bytes.
constexpr std::size_t kMacEntrySize = 8;
constexpr uint8_t kLookUpTablePresent = 0x02;
constexpr uint8_t kDiodeSizeMask = 0x3F;
constexpr uint8_t kDiodeSubtract = 0x80;

// Firmware kinds of the version indicator; names of the maker's tools, not translated.
constexpr const char* kFirmwareTypes[] = {"",
                                          "systemROM",
                                          "redundantSystemROM",
                                          "systemROMBootblock",
                                          "powerManagementControllerFirmware",
                                          "powerManagementControllerFirmwareBootLoader",
                                          "OrskChassisFirmware",
                                          "OrskChassisFirmwareBootLoader",
                                          "cpldVersion",
                                          "meFirmware",
                                          "Orsk Chassis PAL",
                                          "CSM",
                                          "PlatDef",
                                          "Plenar Storage Battery (Tessacore) Firmware"};

std::string FormatMac(const SmbiosStruct& structure, std::size_t at)
{
    // Six pairs of hex digits and five hyphens are 17 characters, so the terminator fills the last
    // byte.
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", structure.Byte(at), structure.Byte(at + 1),
                  structure.Byte(at + 2), structure.Byte(at + 3), structure.Byte(at + 4), structure.Byte(at + 5));
    return text;
}

// The firmware version text of a version data format; false when the format gives none.
bool FirmwareVersion(const SmbiosStruct& s, const SmbiosStringTable& strings, std::string& version,
                     std::string& additional)
{
    // Byte 8 chooses how the bytes from 9 on are read; byte 7 is the string number that format 0
    // uses instead.
    const uint8_t format = s.Byte(8);
    const unsigned b9 = s.Byte(9), b10 = s.Byte(10);
    char text[64];
    switch (format) {
    case 0:
        LogMessage("Version data format type 0, Only String format is available\n");
        // String number 0 means that the record names no string, so the caller adds no version
        // property.
        if (s.Byte(7) == 0)
            return false;
        version = strings[s.Byte(7)] == "0.0" ? "N/A" : strings[s.Byte(7)];
        // This case returns on its own because text has not been written; the common end would
        // copy an unset buffer.
        return true;
    case 1:
        // Bit 7 of byte 9 marks a bootleg, whose number is in the low seven bits. 0x83 and 0x12
        // give "Version 0x12 Bootleg 0x3"; 0x03 and 0x12 give "0x12".
        if (b9 & 0x80)
            std::snprintf(text, sizeof text, "Version 0x%x Bootleg 0x%x", b10 & 0x7Fu, b9 & 0x7Fu);
        else
            std::snprintf(text, sizeof text, "0x%x", b10 & 0x7Fu);
        break;
    case 2:
        // The two halves of one byte in hex: 0x25 gives "2.5", 0x1A gives "1.a".
        std::snprintf(text, sizeof text, "%x.%x", b9 >> 4, b9 & 0x0Fu);
        break;
    case 3:
        std::snprintf(text, sizeof text, "%x.%x.%x.%x.%x", s.Word(9), s.Word(11), s.Word(13), s.Word(15), s.Word(17));
        break;
    case 4:
        // Formats 4 and 5 differ only in the mask on byte 10: 0x45 ends the text with "5" here and
        // with "45" in format 5.
        std::snprintf(text, sizeof text, "%x.%x.%x", b9 >> 4, b9 & 0x0Fu, b10 & 0x3Fu);
        break;
    case 5:
        std::snprintf(text, sizeof text, "%x.%x.%x", b9 >> 4, b9 & 0x0Fu, b10 & 0x7Fu);
        break;
    case 6:
        // Byte 10 comes first here, in decimal: byte 9 = 7 and byte 10 = 2 give "2.7". Format 7
        // puts byte 9 first and pads byte 10 to two digits.
        std::snprintf(text, sizeof text, "%u.%u", b10, b9);
        break;
    case 7:
        std::snprintf(text, sizeof text, "%u.%02u", b9, b10);
        // The number is copied out before text is reused for the slash-separated one, which
        // becomes the version; this is the only format that fills additional.
        additional = text;
        std::snprintf(text, sizeof text, "%02u/%02u/%04u", s.Byte(11), s.Byte(12), s.Word(13));
        break;
    default:
        LogMessage("Unknown version data format type: %x\n", format);
        return false;
    }
    version = text;
    return true;
}

}  // namespace

void AddMacAddressList(XmlObject& record, const SmbiosStruct& structure, const MacAddressListCaptions& captions)
{
    // The list carries no count, so the record's length is passed as a claim too high to matter
    // and the room in the record decides: 28 bytes give (28 - 4) / 8 = 3 entries.
    const std::size_t count = structure.EntriesWithin(4, kMacEntrySize, structure.Length());
    AddNumberProperty(record, captions.countName, captions.countCaption, static_cast<uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 4 + kMacEntrySize * i;
        const uint8_t location = structure.Byte(at);
        // The entries share one record and repeat the same names; this running number, from 1,
        // comes first and marks where an entry starts.
        AddNumberProperty(record, "macEmbDev", captions.entryCaption, static_cast<uint32_t>(i + 1));
        AddNumberProperty(record, "macDev", "Device", (location >> 4) * 2u);
        AddNumberProperty(record, "macFcn", "Function", location & 0x0Fu);
        AddNumberProperty(record, "macBus", "Bus Address", structure.Byte(at + 1));
        AddSmbiosProperty(record, "macMacAdr", Translate("MAC Address"), FormatMac(structure, at + 2));
    }
}

void DecodeEmbeddedNicMacAddresses(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("MAC Address - Embedded NICs"), "jexaMACAddress209", 209);
    AddMacAddressList(record, structure, {"numberOfEmbeddedNICs", "Number of Embedded NICs", "Embedded NIC #"});
    parent.AddChild(std::move(record));
}

void DecodePowerConsumption(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    // Name and caption in record order: row i is read from the word at 4 + 2 * i, so rows must not
    // be moved; the last is at 10.
    static constexpr const char* kFields[][2] = {{"Power usage", "Power usage"},
                                                 {"Power Usage Low Pstate", "Power usage low P-state"},
                                                 {"Power Usage High PROCHOT", "Power usage high PROCHOT P-state"},
                                                 {"Power Usage Low PROCHOT", "Power usage low PROCHOT P-state"}};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Power Consumption"), "PELKPowerConsumption210", 210);
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        AddHex16Property(record, kFields[i][0], Translate(kFields[i][1]), structure.Word(4 + 2 * i));
    parent.AddChild(std::move(record));
}

void DecodeProcessorTControlInformation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    static constexpr const char* kNoInformation[] = {"No Information Available"};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Processor TControl Information"), "ProcessorTcontrolInfo211",
                             211);
    const uint8_t value = structure.Byte(6);
    // Zero stands for no information and goes out as text under the same property name, through a
    // table with one entry.
    if (value != 0)
        AddNumberProperty(record, "tcontrolvalue", "Processor TControl Value", value);
    else
        AddIndexedProperty(record, "tcontrolvalue", Translate("Processor TControl Value"),
                           TranslatedTable(kNoInformation), 0);
    parent.AddChild(std::move(record));
}

void DecodeBios64ServiceInfo(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    // Row i is the double word at 4 + 4 * i, so the order is the record's: address hi at 8,
    // address lo at 12, entry offset at 20.
    static constexpr const char* kFields[][2] = {
        {"PELK 64 bit Service Info", "PELK 64-bit BIOS Service signature"},
        {"PELK 64 bit Service Addr. Hi", "PELK 64-bit BIOS service address hi"},
        {"PELK 64 bit Service Addr. Lo", "PELK 64-bit BIOS service address lo"},
        {"PELK 64 bit length", "PELK 64-bit BIOS service len(bytes)"},
        {"PELK 64 bit code entry offset", "PELK 64-bit BIOS entry offset"}};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("PELK 64-bit BIOS Service info"), "PELK 64 bit Service Info",
                             212);
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        AddHex32Property(record, kFields[i][0], Translate(kFields[i][1]), structure.Dword(4 + 4 * i));
    parent.AddChild(std::move(record));
}

void DecodeSmbiosEnvironmentSupport(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    static constexpr const char* kControl[] = {"EV Look-Up Not Supported", "EV Look-Up Supported"};
    static constexpr const char* kStorage[] = {"TAVRIN NVRAM", "ASM NVRAM", "EV Look-Up Table"};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("SMBIOS Environment Support"), "SMBIOS environment support",
                             213);
    const uint8_t control = structure.Byte(4);
    AddIndexedProperty(record, "Misc. Control", Translate("Miscellaneous Control"), TranslatedTable(kControl), control);
    AddIndexedProperty(record, "Storage Type", Translate("Storage Type"), TranslatedTable(kStorage), structure.Byte(5));
    AddHex32Property(record, "Pointer to EV Log size", Translate("Pointer to EV Log Size"), structure.Dword(6));
    AddHex32Property(record, "EV Log Start", Translate("EV Log Start"), structure.Dword(10));
    AddHex32Property(record, "Pointer to EV Status Word", Translate("Pointer to EV Status Word"), structure.Dword(14));
    // The table's address and length are shown only when bit 1 is set. The low half comes first,
    // at 18, before the high half at 22, the reverse of record 212.
    if (control & kLookUpTablePresent) {
        AddHex32Property(record, "EV Lookup Table Address Low", Translate("EV Look-Up Table Address Low"),
                         structure.Dword(18));
        AddHex32Property(record, "EV Lookup Table Address High", Translate("EV Look-Up Table Address High"),
                         structure.Dword(22));
        AddHex32Property(record, "EV Lookup Table Length", Translate("EV Look-Up Table Length"), structure.Dword(26));
    }
    parent.AddChild(std::move(record));
}

// The version bytes are character codes.
void DecodeXevSupportEntry(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    static constexpr const char* kStorage[] = {"TAVRIN NVRAM", "ASM NVRAM"};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("PELK XEV Support Entry"), "PELKXEVSupportInfo214", 214);
    // Three characters are joined into one string: bytes 0x31 and 0x30 give "1.0".
    const std::string version = {static_cast<char>(structure.Byte(4)), '.', static_cast<char>(structure.Byte(5))};
    AddSmbiosProperty(record, "SMBIOS214XEVversion", Translate("XEV Version"), version);
    AddIndexedProperty(record, "SMBIOS214StorageType", Translate("Storage Type"), TranslatedTable(kStorage),
                       structure.Byte(6));
    parent.AddChild(std::move(record));
}

void DecodeShaftReplacementInformation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Shaft Replacement Information"),
                             "jexaShaftReplacementInfo215", 215);
    AddNumberProperty(record, "ECC Warranty Threshold Count for Errors L1&L2 cache",
                      "ECC Warranty Threshold for Errors in L1/L2 cache per hr.", structure.Byte(5));
    parent.AddChild(std::move(record));
}

void DecodeVersionIndicatorRecord(const SmbiosStruct& structure, const SmbiosStringTable& strings, int,
                                  XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Version Indicator Record"), "fwVersionIndicator", 216);
    // The type is a whole word, which puts the name's string number at 6; FirmwareVersion reads on
    // from 7.
    AddIndexedProperty(record, "firmwareType", Translate("Firmware Type"), PlainTable(kFirmwareTypes),
                       structure.Word(4));
    const std::string& name = strings[structure.Byte(6)];
    AddSmbiosProperty(record, "firmwareName", Translate("Firmware Name"), name.empty() ? name : Translate(name));
    std::string version, additional;
    if (FirmwareVersion(structure, strings, version, additional))
        AddSmbiosProperty(record, "firmwareVersion", Translate("Firmware Version"), version);
    if (!additional.empty())
        AddSmbiosProperty(record, "additionalFirmwareVersion", Translate("Additional Firmware Version"), additional);
    parent.AddChild(std::move(record));
}

// An entry's offset byte: size in the low six bits, bit 7 set for an offset to subtract.
// The count's formula is kept; an entry the record does not wholly hold is not shown.
void DecodeProcessorDiodeOffset(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("PELK Processor Diode"), "PELKProcessorDiodeOffset217", 217);
    // Length 9 claims (9 - 3) / 2 = 3 entries, but the five bytes from 4 on hold two whole ones,
    // so two are read.
    const std::size_t entries = structure.EntriesWithin(4, 2, (structure.Length() - 3u) / 2);
    for (std::size_t i = 0; i < entries; ++i) {
        const uint8_t offset = structure.Byte(5 + 2 * i);
        // An entry with size 0 is skipped but still counts: with only entries 0 and 2 set, the
        // processor numbers are 1 and 3.
        if ((offset & kDiodeSizeMask) == 0)
            continue;
        AddNumberProperty(record, "ProcessorNumDiode", "Processor Number", static_cast<uint32_t>(i + 1));
        // The sign goes into the caption, the size into the value: 0x85 gives "Subtract Diode
        // Offset Value" with 5, 0x05 the add caption with 5.
        AddNumberProperty(record, "diodeoffset",
                          (offset & kDiodeSubtract) ? "Subtract Diode Offset Value" : "Add Diode Offset Value",
                          offset & kDiodeSizeMask);
    }
    parent.AddChild(std::move(record));
}
