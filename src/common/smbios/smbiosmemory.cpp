/*
 * Decodes physical memory arrays (type 16) and the memory devices in them (type 17) into XML
 * records. Small formatters turn raw words into display text, replacing marker values with
 * "Unknown", while the raw number is mostly kept beside the text. The device decoder reads the
 * basic fields first and then, as the structure's length allows, three further blocks of fields. A
 * record is built locally and moved into the parent as the last step.
 */
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosdecoder.h"
#include "common/smbios/smbiosnames.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

constexpr const char* kArrayLocations00[] = {"",
                                             "Other",
                                             "Unknown",
                                             "System Board or motherboard",
                                             "ISA add-on card",
                                             "EISA add-on card",
                                             "PCI add-on card",
                                             "MCA add-on card",
                                             "PCMCIA add-on card",
                                             "Proprietary add-on card",
                                             "NuBus"};
// The position in the array is the code minus 0xA0, so 0xA1 is "PC-98/C24 add-on card". The run
// has four names, which makes 0xA4 the first code after it.
constexpr const char* kArrayLocationsA0[] = {"PC-98/C20 add-on card", "PC-98/C24 add-on card", "PC-98/E add-on card",
                                             "PC-98/Local Bus add-on card"};
constexpr SmbiosNameRun kArrayLocationRuns[] = {{0x00, kArrayLocations00}, {0xA0, kArrayLocationsA0}};
constexpr SmbiosNameTable kArrayLocations(kArrayLocationRuns, 0xA4);

constexpr const char* kArrayUses[] = {
    "", "Other", "Unknown", "System Memory", "Video Memory", "Flash Memory", "Non-volatile RAM", "Cache Memory"};
constexpr const char* kErrorCorrections[] = {"",       "Other",          "Unknown",       "None",
                                             "Parity", "Single-bit ECC", "Multi-bit ECC", "CRC"};
constexpr const char* kFormFactors[] = {
    "",     "Other", "Unknown",      "SIMM", "SIP",    "Chip",  "DIP",    "ZIP", "Proprietary Card",
    "DIMM", "TSOP",  "Row of Chips", "RIMM", "SODIMM", "SRIMM", "FB-DIMM"};
// The position is the memory type code, so the empty entries must stay: they hold places 21 to 23
// and 25 and keep DDR3 at 24 and DDR4 at 26.
constexpr const char* kMemoryTypes[] = {"",      "Other", "Unknown", "DRAM",   "EDRAM",  "VRAM",  "SRAM",
                                        "RAM",   "ROM",   "FLASH",   "EEPROM", "FEPROM", "EPROM", "CDRAM",
                                        "3DRAM", "SDRAM", "SGRAM",   "RDRAM",  "DDR",    "DDR2",  "DDR2-FBD",
                                        "",      "",      "",        "DDR3",   "",       "DDR4"};

constexpr uint32_t kCapacityNotGiven = 0x80000000u;
constexpr uint16_t kWidthNotGiven = 0xFFFF;
constexpr uint16_t kSizeNotGiven = 0xFFFF;
// This size word means that the real size stands in the double word at 0x1C.
constexpr uint16_t kSizeExtended = 0x7FFF;
constexpr std::size_t kMaxSizeText = 255;
constexpr std::size_t kMaxWidthText = 15;
// The decoder compares the length with these offsets by "greater than", and they rise from block
// to block, so a structure long enough for the voltages also gets the two earlier blocks. For the
// voltages, a length above 0x27 means that the last byte of the word at 0x26 is present.
constexpr std::size_t kSpeedGuard = 0x15;
constexpr std::size_t kClockGuard = 0x20;
constexpr std::size_t kVoltageGuard = 0x27;

// Shows the capacity in the largest unit up to GB that leaves at least 1, and keeps the kilobytes
// as the raw value.
void AddMaxCapacity(XmlObject& record, uint32_t kilobytes)
{
    const std::string caption = Translate("Maximum Capacity");
    // Must be tested before the scaling, which would otherwise show the marker as 2048 GB. No raw
    // number is passed in this case.
    if (kilobytes == kCapacityNotGiven) {
        AddSmbiosProperty(record, "maxCapacity", caption, Translate("Unknown"));
        return;
    }
    uint32_t size = kilobytes;
    char unit = 'K';
    // Divides at most twice and drops the remainder: 16777216 KB becomes 16384 MB and then 16 GB,
    // while 1536 KB shows as "1 MB". After G there is no larger unit, so 0x7FFFFFFF reads "2047
    // GB".
    for (char larger : {'M', 'G'}) {
        if (size <= 1023)
            break;
        size /= 1024;
        unit = larger;
    }
    AddSmbiosProperty(record, "maxCapacity", caption, FormatString("%u %cB", size, unit), kilobytes);
}

void AddWidth(XmlObject& record, const std::string& name, const char* caption, uint16_t bits)
{
    // Only the text changes for the marker; the raw value stays 65535. The cut to 15 characters
    // applies to the translated word alone, since a 16-bit number has at most five digits.
    const std::string value =
        bits == kWidthNotGiven ? Translate("Unknown").substr(0, kMaxWidthText) : FormatDecimal(bits);
    AddSmbiosProperty(record, name, Translate(caption), value, uint32_t{bits});
}

std::string DeviceSizeText(uint16_t size)
{
    // Comes first because the marker also has the top bit set and would otherwise read as 32767
    // kilobytes.
    if (size == kSizeNotGiven)
        return Translate("Unknown");
    if (size == 0)
        return Translate("Not Installed");
    // The top bit selects the unit and the lower 15 bits hold the count: 0x2000 gives 8192 Mbytes,
    // 0x8200 gives 512 Kilobytes. The extended marker 0x7FFF is not special here and shows as
    // 32767 Mbytes; the extendedSize property carries the actual figure.
    const char* unit = (size & 0x8000u) ? "Kilobytes" : "Mbytes";
    return FormatString("%u ", size & 0x7FFFu) + Translate(unit);
}

// Used for the device and bank locators only; the manufacturer, serial number, asset tag and part
// number are passed on as the string table returns them.
std::string LocatorOrUnknown(const std::string& locator)
{
    return locator.empty() ? Translate("Unknown") : locator;
}

// "N unit" for a measured value, the translated "Unknown" for 0; raw = N.
void AddMeasuredProperty(XmlObject& record, const std::string& name, const char* caption, const char* unit,
                         uint16_t measured)
{
    const std::string value = measured ? FormatString("%u %s", measured, unit) : Translate("Unknown");
    AddSmbiosProperty(record, name, Translate(caption), value, uint32_t{measured});
}

void AddSpeedAndStrings(XmlObject& record, const SmbiosStruct& s, const SmbiosStringTable& strings)
{
    const uint16_t speed = s.Word(0x15);
    AddSmbiosProperty(record, "speed", Translate("Speed"), FormatString("%u MHz", speed), uint32_t{speed});
    // The structure holds one-byte string numbers at 0x17 to 0x1A, and the text itself comes from
    // the string table.
    AddSmbiosProperty(record, "manufacturer", Translate("Manufacturer"), strings[s.Byte(0x17)]);
    AddSmbiosProperty(record, "serialNumber", Translate("Serial Number"), strings[s.Byte(0x18)]);
    AddSmbiosProperty(record, "assetTagNumber", Translate("Asset Tag Number"), strings[s.Byte(0x19)]);
    AddSmbiosProperty(record, "partNumber", Translate("Part Number"), strings[s.Byte(0x1A)]);
}

void AddAttributesAndClock(XmlObject& record, const SmbiosStruct& s)
{
    const uint8_t attributes = s.Byte(0x1B);
    AddSmbiosProperty(record, "attributes", Translate("Attributes"),
                      FormatString("%02Xh", static_cast<unsigned>(attributes)), uint32_t{attributes});
    // Reads the basic size word again, since the double word counts only with the marker. A value
    // of 65536 there gives "65536 Mbytes"; with any other size word the property is left out.
    if (s.Word(0x0C) == kSizeExtended) {
        const uint32_t megabytes = s.Dword(0x1C);
        AddSmbiosProperty(record, "extendedSize", Translate("Extended Size"),
                          FormatString("%u ", megabytes) + Translate("Mbytes"), megabytes);
    }
    AddMeasuredProperty(record, "cfgMemClockSpeed", "Configured Memory Clock Speed", "MHz", s.Word(0x20));
}

// These are plain millivolt counts, so 1200 shows as "1200 mV" and 0 as "Unknown".
void AddVoltages(XmlObject& record, const SmbiosStruct& s)
{
    AddMeasuredProperty(record, "minimumVoltage", "Minimum Voltage", "mV", s.Word(0x22));
    AddMeasuredProperty(record, "maximumVoltage", "Maximum Voltage", "mV", s.Word(0x24));
    AddMeasuredProperty(record, "cfgVoltage", "Configured Voltage", "mV", s.Word(0x26));
}

}  // namespace

void DecodePhysicalMemoryArray(const SmbiosStruct& s, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, s, Translate("Physical Memory Array"), "memArray", 16);
    // Location codes have a gap between the two runs and need the table built from runs; the other
    // lists start at 0 without one and are wrapped directly.
    AddIndexedProperty(record, "location", Translate("Location"), kArrayLocations, s.Byte(0x04));
    AddIndexedProperty(record, "use", Translate("Use"), SmbiosNameTable(kArrayUses), s.Byte(0x05));
    AddIndexedProperty(record, "memoryErrorCorrection", Translate("Memory Error Correction"),
                       SmbiosNameTable(kErrorCorrections), s.Byte(0x06));
    AddMaxCapacity(record, s.Dword(0x07));
    AddHex16Property(record, "memoryErrorInfoHandle", Translate("Memory Error Information Handle"), s.Word(0x0B));
    AddSmbiosProperty(record, "numberOfMemoryDevices", Translate("Number of Memory Devices"), s.Word(0x0D));
    parent.AddChild(std::move(record));
}

void DecodeMemoryDevice(const SmbiosStruct& s, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, s, Translate("Memory Device"), "MEMDEVICE", 17);
    // The handle of the owning array is an attribute of the record, not a property: 0x1000 is
    // written as "1000h".
    record.SetAttribute("arrayHandle", FormatString("%04Xh", static_cast<unsigned>(s.Word(0x04))));
    AddHex16Property(record, "memoryErrorInfoHandle", Translate("Memory Error Information Handle"), s.Word(0x06));
    AddWidth(record, "totalWidth", "Total Width", s.Word(0x08));
    AddWidth(record, "dataWidth", "Data Width", s.Word(0x0A));
    const uint16_t size = s.Word(0x0C);
    // The raw value is the unmodified size word as hex text, so the unit bit and the markers stay
    // readable there: 8192 Mbytes goes with "2000h".
    AddSmbiosProperty(record, "size", Translate("Size"), DeviceSizeText(size).substr(0, kMaxSizeText),
                      FormatString("%04Xh", static_cast<unsigned>(size)));
    AddIndexedProperty(record, "formFactor", Translate("Form Factor"), SmbiosNameTable(kFormFactors), s.Byte(0x0E));
    AddSmbiosProperty(record, "deviceSet", Translate("Device Set"), s.Byte(0x0F));
    AddSmbiosProperty(record, "deviceLocator", Translate("Device Locator"), LocatorOrUnknown(strings[s.Byte(0x10)]));
    AddSmbiosProperty(record, "bankLocator", Translate("Bank Locator"), LocatorOrUnknown(strings[s.Byte(0x11)]));
    AddIndexedProperty(record, "memoryType", Translate("Memory Type"), SmbiosNameTable(kMemoryTypes), s.Byte(0x12));
    AddSmbiosProperty(record, "typeDetail", Translate("Type Detail"), s.Word(0x13));
    if (s.Length() > kSpeedGuard)
        AddSpeedAndStrings(record, s, strings);
    if (s.Length() > kClockGuard)
        AddAttributesAndClock(record, s);
    if (s.Length() > kVoltageGuard)
        AddVoltages(record, s);
    // The record is empty of use after the move, so whatever it should hold has to be added above
    // this call.
    parent.AddChild(std::move(record));
}
