/*
 * Turns the records 193 to 198 into XML children of the parent. Each decoder builds a local
 * record, writes the structure header into it, adds properties read at fixed byte offsets and
 * moves the record into the parent as its last step, since a moved-from record must not be filled
 * further. Text fields hold string numbers that are resolved through the string table, and flag
 * bytes are split by masks. Records 193 and 198 have trailing fields that depend on the record's
 * length.
 */
#include <array>
#include <cstdio>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/runmodes.h"
#include "common/smbios/smbiosdecoder.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// Gives the untranslated word; the callers pass it to Translate, which AddYesNo does itself.
const char* EnabledText(bool set)
{
    return set ? "Enabled" : "Disabled";
}

// The callers pass a masked byte such as flags & 0x10; its conversion to bool turns a nonzero
// result into true, so no shift is needed.
void AddYesNo(XmlObject& record, const char* name, const char* caption, bool set)
{
    AddSmbiosProperty(record, name, Translate(caption), Translate(set ? "Yes" : "No"));
}

std::string FormatPalRevision(uint16_t word)
{
    // The mask leaves at most two hex digits, so "0xFF" and its terminator fit the eight bytes.
    // Only the low byte is shown: 0x0123 gives "0x23".
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(word & 0xFFu));
    return text;
}

// The processor-abstraction-layer revisions of a 28-byte record: six words at 10, each
// captioned by the string whose number stands at 22 + its index. Factory mode only.
void AddPalRevisions(XmlObject& record, const SmbiosStruct& structure, const SmbiosStringTable& strings)
{
    // The length must be exactly 28, as the layout fills the record to its end: six words in bytes
    // 10 to 21, then six string numbers in bytes 22 to 27.
    if (structure.Length() != 28 || !dvmIsFactory())
        return;
    // Counting from 1 lets n end the property name as well; n = 3 reads the word at 14 and the
    // caption's string number at 24.
    for (int n = 1; n <= 6; ++n) {
        const uint16_t word = structure.Word(10 + 2 * static_cast<std::size_t>(n - 1));
        // A zero word gets no property, and the others keep their own number, so PALRevision1 may
        // be followed by PALRevision3.
        if (word == 0)
            continue;
        AddSmbiosProperty(record, "PALRevision" + std::to_string(n),
                          strings[structure.Byte(21 + static_cast<std::size_t>(n))], FormatPalRevision(word));
    }
}

// A slot or socket designator: 255 means the processor uses none.
void AddDesignator(XmlObject& record, const char* name, const char* caption, uint8_t value)
{
    if (value == 0xFF)
        AddSmbiosProperty(record, name, Translate(caption), Translate("Not Used"));
    else
        AddSmbiosProperty(record, name, Translate(caption), value);
}

}  // namespace

void DecodeOtherRomInfo(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Other ROM Info"), "OtherRomInfo", 193);
    AddSmbiosProperty(record, "Length", Translate("Length"), structure.Length());
    AddSmbiosProperty(record, "RedROMInstalled", Translate("Redundant ROM Installed"), structure.Byte(4));
    AddSmbiosProperty(record, "RedRomDate", Translate("Redundant System ROM"), strings[structure.Byte(5)]);
    AddSmbiosProperty(record, "BootBlockRomDate", Translate("System ROM Bootblock"), strings[structure.Byte(6)]);
    // Bytes 7 and 8 are there only from a length of 9 on; the two properties are left out together
    // for a shorter record.
    if (structure.Length() >= 9) {
        AddSmbiosProperty(record, "OemBinaryFilename", Translate("OEM ROM Binary Filename"),
                          strings[structure.Byte(7)]);
        AddSmbiosProperty(record, "OemBinaryDate", Translate("OEM ROM Binary Date"), strings[structure.Byte(8)]);
    }
    if (structure.Length() >= 10) {
        const std::string revision = strings[structure.Byte(9)];
        AddSmbiosProperty(record, "PowerPicRevision", Translate("Power Management Controller Firmware"),
                          revision == "0.0" ? std::string("Not Available") : revision);
    }
    AddPalRevisions(record, structure, strings);
    parent.AddChild(std::move(record));
}

void DecodeSuperIOEnableDisable(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Superio Enable/Disable Features"), "SuperIOEnableDisable",
                             194);
    // Bits 0 to 3 each stand for one port; 0x05 reports serial port A and the parallel port as
    // enabled, serial port B and the floppy port as disabled.
    const uint8_t flags = structure.Byte(4);
    AddSmbiosProperty(record, "SerialAEnabled", Translate("Serial Port A Enabled Flag"),
                      Translate(EnabledText(flags & 0x01)));
    AddSmbiosProperty(record, "SerialBEnabled", Translate("Serial Port B Enabled Flag"),
                      Translate(EnabledText(flags & 0x02)));
    AddSmbiosProperty(record, "ParallelEnabled", Translate("Parallel Port Enabled Flag"),
                      Translate(EnabledText(flags & 0x04)));
    AddSmbiosProperty(record, "FloppyEnabled", Translate("Floppy Port Enabled Flag"),
                      Translate(EnabledText(flags & 0x08)));
    parent.AddChild(std::move(record));
}

// The system id is the part of the string from its sixth character on, at most 11 long.
void DecodeServerSystemId(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Server System ID"), "ServerSystemID", 195);
    const std::string text = strings[structure.Byte(4)];
    // The length is tested first because substr throws when its start lies past the end. A text of
    // five characters or fewer gives an empty id, and "ABCDE12345" gives "12345".
    const std::string id = text.size() > 5 ? text.substr(5, 11) : std::string();
    AddSmbiosProperty(record, "ServerSystemID", Translate("Server System ID"), id);
    parent.AddChild(std::move(record));
}

void DecodeOemSystemInformation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    static constexpr const char* kLcdTypes[] = {
        "Unknown LCD type",  "4x16 LCD",          "2x20 LCD",          "Reserved LCD type",
        "Reserved LCD type", "Reserved LCD type", "Reserved LCD type", "Reserved LCD type",
        "Reserved LCD type", "Reserved LCD type", "Reserved LCD type", "Reserved LCD type",
        "Reserved LCD type", "Reserved LCD type", "Reserved LCD type", "Reserved LCD type"};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("System Information"), "VeltroSystemInformation", 196);
    // One byte holds four fields: presence in bit 0, type in bits 1 to 3, revision in bits 4 to 6
    // and alert suppression in bit 7. 0x95 means LCD present, type 2 ("2x20 LCD"), revision 1 and
    // suppression supported. Type and revision are added even when bit 0 is clear.
    const uint8_t flags = structure.Byte(4);
    AddSmbiosProperty(record, "LcdPresent", Translate("LCD Present Flag"),
                      Translate((flags & 0x01) ? "LCD present" : "LCD not present or not supported"));
    AddIndexedProperty(record, "LCDType", Translate("LCD Type"), TranslatedTable(kLcdTypes), (flags & 0x0Eu) >> 1);
    AddSmbiosProperty(record, "LcdRevision", Translate("LCD Revision"), static_cast<uint32_t>((flags & 0x70u) >> 4));
    AddSmbiosProperty(record, "LcdAlertSuppression", Translate("LCD Alert Suppression"),
                      Translate((flags & 0x80) ? "LCD Alert Suppression support" : "LCD Suppression not supported"));
    parent.AddChild(std::move(record));
}

void DecodeOemProcessorInformation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    static constexpr const char* kOemStatus[] = {"Application Processor", "Bootstrap Processor"};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Processor Information"), "VeltroProcessorInformation", 197);
    // Word 2 is the record's own handle, part of the common header; word 4 is the handle of the
    // type 4 record, the processor it belongs to.
    AddHex16Property(record, "VeltroProcessorInformationHandle", Translate("Processor Information Handle"),
                     structure.Word(2));
    AddHex16Property(record, "VeltroProcessorInformationType4Handle", Translate("Processor Information Type 4 Handle"),
                     structure.Word(4));
    AddSmbiosProperty(record, "VeltroProcessorAPICId", Translate("Processor Information APIC ID"), structure.Byte(6));
    AddIndexedProperty(record, "VeltroProcessorOEMStatus", Translate("Processor Information OEM Status"),
                       TranslatedTable(kOemStatus), structure.Byte(7));
    AddDesignator(record, "VeltroProcessorPhysicalSlotDesignator", "Processor Information Physical Slot Designator",
                  structure.Byte(8));
    AddDesignator(record, "VeltroProcessorPhysicalSocketDesignator", "Processor Information Physical Socket Designator",
                  structure.Byte(9));
    parent.AddChild(std::move(record));
}

// Layout after the flag byte: a reserved byte, the error threshold as a word at 6, the
// threshold interval as a word at 8 and the system type at 10, so a record shorter than
// 11 bytes carries no system type.
void DecodeManagementAgentInformation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    static constexpr const char* kSystemTypes[] = {"Unknown", "Server", "Workstation", "Desktop", "Portable"};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Management Agent Information"),
                             "VeltroManagementAgentInformation", 198);
    // Bits 0 to 4 are separate flags; 0x11 gives Yes for the power-on password and Quick Lock and
    // No for the other three.
    const uint8_t flags = structure.Byte(4);
    AddYesNo(record, "PowerOnPasswordSupported", "Power On Password Supported", flags & 0x01);
    AddYesNo(record, "NetworkServerModeSupported", "Network Server Mode Supported", flags & 0x02);
    AddYesNo(record, "FloppyBootDisableSupported", "Floppy Boot Disable Supported", flags & 0x04);
    AddYesNo(record, "QuickBlankSupported", "Quick Blank Supported", flags & 0x08);
    AddYesNo(record, "QuickLockSupported", "Quick Lock Supported", flags & 0x10);
    AddSmbiosProperty(record, "ECCErrorThreshold", Translate("ECC Error Threshold"), structure.Word(6));
    AddSmbiosProperty(record, "ECCWarrantyThresholdInterval", Translate("ECC Error Threshold Interval in minutes"),
                      structure.Word(8));
    const std::string caption = Translate("System Type");
    // A record without byte 10 is reported as a server. Otherwise the range is tested here, before
    // the lookup, so that a code past the table reads "Reserved": 4 gives "Portable", 5 gives
    // "Reserved".
    if (structure.Length() < 11)
        AddSmbiosProperty(record, "SystemType", caption, Translate("Server"));
    else if (structure.Byte(10) < std::size(kSystemTypes))
        AddIndexedProperty(record, "SystemType", caption, TranslatedTable(kSystemTypes), structure.Byte(10));
    else
        AddSmbiosProperty(record, "SystemType", caption, Translate("Reserved"));
    parent.AddChild(std::move(record));
}
