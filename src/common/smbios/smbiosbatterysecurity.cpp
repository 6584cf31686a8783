/*
 * Turns four kinds of SMBIOS structure into XML records. Each decoder starts a record with the
 * common header, adds properties read at fixed byte offsets, and moves the finished record into
 * the parent, so nothing may be added to it afterwards. Packed bytes are split by Bits and spelled
 * out through the tables, whose order is therefore the numeric order of the codes.
 */
#include "common/smbios/smbiosbatterysecurity.h"

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// Indexed by the code itself; codes start at 1, so the blank first entry keeps "Other" at 1 and
// "Lithium Polymer" at 8.
constexpr const char* kChemistries[] = {
    "",         "Other",          "Unknown", "Lead Acid", "Nickel Cadmium", "Nickel Metal Hydride", "Lithium-ion",
    "Zinc Air", "Lithium Polymer"};
constexpr const char* kResetStatus[] = {"System Reset Disabled", "System Reset Enabled"};
constexpr const char* kBootOptions[] = {"Unknown", "Operating System", "System Utilities", "Do Not Reboot"};
constexpr const char* kWatchdog[] = {"Watchdog Timer Not Present", "Watchdog Timer Present"};
constexpr const char* kSecurityStatus[] = {"Disabled", "Enabled", "Not Implemented", "Unknown"};

constexpr std::size_t kMultiplierOffset = 0x15;

unsigned Bits(uint8_t byte, unsigned low, unsigned count)
{
    // Shifts the field down and masks it: Bits(0x2D, 1, 2) is 0x16 & 3 = 2. A one-bit field can
    // only give 0 or 1 and a two-bit field 0 to 3, which is why callers index tables of two and
    // four entries without a range check.
    return (byte >> low) & ((1u << count) - 1u);
}

// The word at 0Ah, scaled by the multiplier when the record holds one. A product above
// FFFFh keeps all its digits rather than losing its top ones.
void AddDesignCapacity(XmlObject& record, const SmbiosStruct& structure)
{
    uint32_t capacity = structure.Word(0x0A);
    // The multiplier exists only if the length goes past its offset, so a record of 15h bytes
    // keeps the plain word. With it, 2000h times 0Ah gives 14000h. The largest product, FFFFh
    // times FFh, fits easily in 32 bits.
    if (structure.Length() > kMultiplierOffset)
        capacity *= structure.Byte(kMultiplierOffset);
    AddSmbiosProperty(record, "designCapacity", Translate("Design Capacity (mWatt-hours)"), FormatHex(capacity, 4));
}

std::string ResetCapabilitiesText(uint8_t byte)
{
    // Before translation, 0x2D reads "System Reset Enabled, Boot Option: System Utilities, Boot
    // Option on Limit: Operating System, Watchdog Timer Present". Bits 6 and 7 are not shown.
    return Translate(kResetStatus[Bits(byte, 0, 1)]) + ", " + Translate("Boot Option: ") +
           Translate(kBootOptions[Bits(byte, 1, 2)]) + ", " + Translate("Boot Option on Limit: ") +
           Translate(kBootOptions[Bits(byte, 3, 2)]) + ", " + Translate(kWatchdog[Bits(byte, 5, 1)]);
}

std::string SecuritySettingsText(uint8_t byte)
{
    static constexpr const char* kLabels[] = {"Front Panel Reset Status: ", "Administrator Password Status: ",
                                              "Keyboard Password Status: ", "Power-on Password Status: "};
    std::string text;
    for (unsigned i = 0; i < std::size(kLabels); ++i) {
        if (i > 0)
            text += ", ";
        // Label i owns the two bits from 2 * i up, so the labels must stay in this order. 0x1B
        // gives Unknown for the front panel, Not Implemented for the administrator password,
        // Enabled for the keyboard and Disabled for power-on.
        text += Translate(kLabels[i]) + Translate(kSecurityStatus[Bits(byte, 2 * i, 2)]);
    }
    return text;
}

}  // namespace

std::string FormatBcdByte(uint8_t byte, char separator)
{
    // The high nibble is the tens digit, so 0x59 becomes "59" with no conversion to a number.
    std::string text = {static_cast<char>('0' + (byte >> 4)), static_cast<char>('0' + (byte & 0x0F))};
    if (separator != 0)
        text += separator;
    return text;
}

void DecodePortableBattery(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Portable Battery"), "portableBattery", 22);
    // The byte in the structure is a string number, not text; the string table resolves it. The
    // other name fields and the SBDS version and chemistry work the same way.
    AddSmbiosProperty(record, "batteryLocation", Translate("Battery Location"), strings[structure.Byte(0x04)]);
    AddSmbiosProperty(record, "batteryManufacturer", Translate("Battery Manufacturer"), strings[structure.Byte(0x05)]);
    AddSmbiosProperty(record, "batteryMfgDate", Translate("Portable Manufacture Date"), strings[structure.Byte(0x06)]);
    AddSmbiosProperty(record, "batterySerialNo", Translate("Portable Serial Number"), strings[structure.Byte(0x07)]);
    AddSmbiosProperty(record, "batteryDevName", Translate("Portable Device Name"), strings[structure.Byte(0x08)]);
    AddIndexedProperty(record, "deviceChemistry", Translate("Portable Device Chemistry"), TranslatedTable(kChemistries),
                       structure.Byte(0x09));
    AddDesignCapacity(record, structure);
    AddHex16Property(record, "designVoltage", Translate("Design Voltage (mVolts)"), structure.Word(0x0C));
    AddSmbiosProperty(record, "sbdsVersion", Translate("SBDS Version Number"), strings[structure.Byte(0x0E)]);
    AddSmbiosProperty(record, "batteryDataMaxError", Translate("Maximum Error in Watt-hour Data"),
                      std::to_string(structure.Byte(0x0F)) + " percent");
    AddHex16Property(record, "sbdsSerialNo", Translate("SBDS Serial Number"), structure.Word(0x10));
    // The packed date is passed on as its raw word, unlike the manufacture date above, which is a
    // string.
    AddHex16Property(record, "sbdsMfgDate", Translate("SBDS Manufacture Date"), structure.Word(0x12));
    AddSmbiosProperty(record, "sbdsDevChemistry", Translate("SBDS Device Chemistry"), strings[structure.Byte(0x14)]);
    // Reported separately as well, though the capacity above already has it multiplied in.
    AddHex16Property(record, "designCapacityMultiplier", Translate("Design Capacity Multiplier"),
                     structure.Byte(kMultiplierOffset));
    AddHex32Property(record, "oemSpecific", Translate("OEM Specific Information"), structure.Dword(0x16));
    parent.AddChild(std::move(record));
}

void DecodeAutomaticSystemReset(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Automatic System Reset"), "autoSystemReset", 23);
    const uint8_t capabilities = structure.Byte(0x04);
    // The raw byte goes along with the text, so the record also carries the undecoded setting.
    AddSmbiosProperty(record, "resetCapabilities", Translate("Reset Capabilities"), ResetCapabilitiesText(capabilities),
                      capabilities);
    // The words begin at odd offsets because the structure is packed right after the single byte
    // at 04h.
    AddHex16Property(record, "resetCount", Translate("Reset Count"), structure.Word(0x05));
    AddHex16Property(record, "resetLimit", Translate("Reset Limit"), structure.Word(0x07));
    AddHex16Property(record, "resetTimerInterval", Translate("Reset Timer Interval"), structure.Word(0x09));
    AddHex16Property(record, "resetTimeout", Translate("Reset Timeout"), structure.Word(0x0B));
    parent.AddChild(std::move(record));
}

void DecodeHardwareSecurity(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Hardware Security"), "hardwareSecurity", 24);
    const uint8_t settings = structure.Byte(0x04);
    AddSmbiosProperty(record, "hardwareSecuritySettings", Translate("Hardware Security Settings"),
                      SecuritySettingsText(settings), settings);
    parent.AddChild(std::move(record));
}

void DecodeSystemPowerControls(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("System Power Controls"), "systemPowerControls", 25);
    std::string schedule;
    for (std::size_t offset = 0x04; offset < 0x08; ++offset)
        schedule += FormatBcdByte(structure.Byte(offset), '/');
    schedule += FormatBcdByte(structure.Byte(0x08), 0);
    AddSmbiosProperty(record, "nextScheduledPowerOn",
                      Translate("Next Scheduled Power-on Month, Day, Hour, Minute, Second"), schedule);
    parent.AddChild(std::move(record));
}
