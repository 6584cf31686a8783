/*
 * Decodes two structure types, the system event log's description and the built-in pointing
 * device, into records of captioned properties. Each decoder builds a local record from fixed
 * offsets and moves it into the parent when it is complete. Codes that fall into ranges, and so do
 * not fit one plain table, get their text from two naming helpers. The event log ends in a list of
 * variable length, which has its own loop.
 */
#include "common/smbios/smbioseventlog.h"

#include <cstdint>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// Log types 00h to 17h; 00h and 0Fh have no text.
constexpr const char* kLogTypes[] = {"",
                                     "Single-bit ECC Memory Error",
                                     "Multi-bit ECC Memory Error",
                                     "Parity Memory Error",
                                     "Bus Time-out",
                                     "I/O Channel Check",
                                     "Software NMI",
                                     "POST Memory Resize",
                                     "POST Error",
                                     "PCI Parity Error",
                                     "PCI System Error",
                                     "CPU Failure",
                                     "EISA FailSafe Timer Time-out",
                                     "Correctable Memory Log Disabled",
                                     "Logging Disabled For Specific Event Type",
                                     "",
                                     "System Limit Exceeded, e.g. Voltage or Temperature",
                                     "Asynchronous Hardware Timer Expired",
                                     "System Configuration Info",
                                     "Hard-disk Info",
                                     "System Reconfigured",
                                     "Uncorrectable CPU-complex Error",
                                     "Log Area Reset/Cleared",
                                     "System Boot"};

constexpr const char* kPointingTypes[] = {
    "",          "Other",        "Unknown",       "Mouse", "Track Ball", "Track Point", "Glide Point",
    "Touch Pad", "Touch Screen", "Optical Sensor"};

// Indexed by codes 00h to 08h. The codes from A0h continue in the next table, which avoids a long
// run of empty entries.
constexpr const char* kPointingInterfaces[] = {
    "", "Other", "Unknown", "Serial", "PS/2", "Infrared", "JEXA-HIL", "Bus Mouse", "ADB (Apple Desktop Bus)"};
constexpr const char* kBusMouseInterfaces[] = {"Bus Mouse DB-9", "Bus Mouse micro-DIN", "USB"};  // A0h to A2h

// The first byte after the descriptor count at 0x15 and the descriptor size at 0x16.
constexpr std::size_t kDescriptorsStart = 0x17;

// Splits the byte into four ranges: 00h to 17h come from the table, 18h to 7Fh are unused, 80h to
// FEh belong to the OEM, and FFh ends the log. So 16h gives "Log Area Reset/Cleared" and 90h gives
// "OEM Type".
std::string LogTypeName(uint8_t type)
{
    // An entry without text answers an empty string directly and is not passed to Translate.
    if (type < std::size(kLogTypes))
        return kLogTypes[type][0] ? Translate(kLogTypes[type]) : std::string();
    if (type < 0x80)
        return Translate("Unused Type");
    return Translate(type == 0xFF ? "End of Log" : "OEM Type");
}

// Code 00h gives an empty text, while a code in neither table gives "Undetermined".
std::string PointingInterfaceName(uint8_t code)
{
    if (code < std::size(kPointingInterfaces))
        return code == 0 ? std::string() : Translate(kPointingInterfaces[code]);
    // The lower bound is tested first because the subtraction is unsigned and would wrap for
    // smaller codes. A1h gives index 1, "Bus Mouse micro-DIN"; A3h gives 3, which is past the
    // table.
    if (code >= 0xA0 && code - 0xA0u < std::size(kBusMouseInterfaces))
        return Translate(kBusMouseInterfaces[code - 0xA0]);
    return Translate("Undetermined");
}

// The supported log types: x descriptors y bytes apart, as far as the record holds them.
void AddLogTypeDescriptors(XmlObject& record, const SmbiosStruct& structure)
{
    // Both numbers come from the record itself, so they are not trusted to match its real size;
    // the check in the loop sets the limit.
    const unsigned count = structure.Byte(0x15);
    const std::size_t stride = structure.Byte(0x16);
    for (unsigned j = 0; j < count; ++j) {
        // With a stride of 2, the descriptor with j = 3 starts at 0x17 + 6 = 0x1D. A larger stride
        // is stepped over correctly, although only the first two bytes of a descriptor are read.
        const std::size_t at = kDescriptorsStart + j * stride;
        // Stops at the first descriptor whose two bytes are not both present. Descriptors already
        // added stay in the record.
        if (!structure.Has(at, 2))
            return;
        const uint8_t type = structure.Byte(at);
        // The code is passed along with its name because many codes share a text such as "OEM
        // Type".
        AddSmbiosProperty(record, "logType", Translate("Log Type"), LogTypeName(type), type);
        AddHex16Property(record, "logDataFormatType", Translate("Log Variable Data Format Type"),
                         structure.Byte(at + 1));
    }
}

}  // namespace

void DecodeSystemEventLog(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("System Event Log"), "systemEventLog", 15);
    AddHex16Property(record, "logAreaLength", Translate("Log Area Length"), structure.Word(0x04));
    AddHex16Property(record, "logHdrStartOffset", Translate("Log Header Start Offset"), structure.Word(0x06));
    AddHex16Property(record, "logDataStartOffset", Translate("Log Data Start Offset"), structure.Word(0x08));
    AddHex16Property(record, "logAccessMethod", Translate("Log Access Method"), structure.Byte(0x0A));
    AddHex16Property(record, "logStatus", Translate("Log Status"), structure.Byte(0x0B));
    AddHex32Property(record, "logChangeToken", Translate("Log Change Token"), structure.Dword(0x0C));
    AddHex32Property(record, "logAccessMethodAddr", Translate("Log Access Method Address"), structure.Dword(0x10));
    AddHex16Property(record, "logHdrFormat", Translate("Log Header Format"), structure.Byte(0x14));
    // A record that ends before offset 0x14 has no descriptor list and gets the fixed fields
    // alone.
    if (structure.Length() > 0x14)
        AddLogTypeDescriptors(record, structure);
    parent.AddChild(std::move(record));
}

void DecodeBuiltInPointingDevice(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Built-in Pointing Device"), "builtInPointingDevice", 21);
    AddIndexedProperty(record, "pointingDeviceType", Translate("Pointing Device Type"), TranslatedTable(kPointingTypes),
                       structure.Byte(0x04));
    // AddIndexedProperty, used for the device type above, takes a single table; the interface
    // codes at A0h to A2h lie far beyond one, so the name is worked out separately.
    const uint8_t interface = structure.Byte(0x05);
    AddSmbiosProperty(record, "pointingDeviceInterfaceType", Translate("Pointing Device Interface Type"),
                      PointingInterfaceName(interface), interface);
    AddHex16Property(record, "pointingDeviceButtons", Translate("Pointing Device Button Count"), structure.Byte(0x06));
    parent.AddChild(std::move(record));
}
