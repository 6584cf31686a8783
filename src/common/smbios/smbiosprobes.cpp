/*
 * Decodes voltage, temperature and current probes and cooling devices into XML nodes. The three
 * probe kinds share one byte layout, so a single routine does the work and a constant ProbeKind
 * supplies what differs: type number, prefix and captions. Location and status names sit in
 * process-wide tables that must be filled before any lookup, which is why both decoding paths call
 * InitProbeNames first. Probes and cooling devices pack two codes into one byte, but treat unknown
 * ones differently: a probe shows "Undetermined", while a cooling device reports the invalid code
 * to the parent.
 */
#include "common/smbios/smbiosprobes.h"

#include <cstdint>
#include <span>
#include <vector>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosinvalidcode.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// Indexed by the low five bits of byte 05h. Codes 0 to 0Bh apply to all three probe kinds.
constexpr const char* kLocations[] = {"",
                                      "Other",
                                      "Unknown",
                                      "Processor",
                                      "Disk",
                                      "Peripheral Bay",
                                      "System Management Module",
                                      "Motherboard",
                                      "Memory Module",
                                      "Processor Module",
                                      "Power Unit",
                                      "Add-in Card"};
// Appended after the twelve common names, so "Front Panel Board" lands on index 0Ch. Adding a row
// to kLocations would shift these.
constexpr const char* kTemperatureLocations[] = {"Front Panel Board", "Back Panel Board", "Power System Board",
                                                 "Drive Back Plane"};  // 0Ch to 0Fh
// Indexed by a three-bit status, shared by probes and cooling devices. Seven names cover 0 to 6,
// which leaves 7 without one.
constexpr const char* kStatus[] = {"", "Other", "Unknown", "OK", "Non-critical", "Critical", "Non-recoverable"};
// Cooling-device types by code; null where a code has no name.
constexpr const char* kCoolingTypes[] = {"",
                                         "Other",
                                         "Unknown",
                                         "Fan",
                                         "Centrifugal Blower",
                                         "Chip Fan",
                                         "Cabinet Fan",
                                         "Power Supply Fan",
                                         "Heat Pipe",
                                         "Integrated Refrigeration",
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         "Active Cooling"};

// The value SMBIOS reserves for a measurement that is not known; it is shown as "Unknown" instead
// of as a number.
constexpr uint16_t kUnknownMeasure = 0x8000;

// Filled under the document's build lock, like everything the decoders touch.
std::vector<std::string> g_locationNames;
std::vector<std::string> g_statusNames;

// What sets one probe kind apart from another. The order of measures must match kMeasureNames,
// because one index picks both the property name and the caption.
struct ProbeKind {
    int type;
    const char* prefix;
    const char* caption;
    const char* measures[6];  // maximum, minimum, resolution, tolerance, accuracy, nominal
};

constexpr ProbeKind kVoltage = {
    26,
    "voltageProbe",
    "Voltage Probe",
    {"Maximum Level (millivolts)", "Minimum Level (millivolts)", "Resolution (tenths of millivolts)",
     "Tolerance (plus/minus millivolts)", "Accuracy (plus/minus 1/100th of a percent)", "Nominal Value (millivolts)"}};
constexpr ProbeKind kTemperature = {28,
                                    "temperatureProbe",
                                    "Temperature Probe",
                                    {"Maximum Temperature (1/10th degrees C)", "Minimum Temperature (1/10th degrees C)",
                                     "Resolution (1/1000th degrees C)", "Tolerance (plus/minus 1/10th degrees C)",
                                     "Accuracy (plus/minus 1/100th degrees C)", "Nominal Value (1/10th degrees C)"}};
constexpr ProbeKind kCurrent = {
    29,
    "currentProbe",
    "Electrical Current Probe",
    {"Maximum Level (milliamps)", "Minimum Level (milliamps)", "Resolution (tenths of milliamps)",
     "Tolerance (plus/minus milliamps)", "Accuracy (plus/minus 1/100th of a percent)", "Nominal Value (milliamps)"}};

// Indexes 0 to 4 also give the offset, 06h + 2 * i, so their order follows the structure. Index 5,
// the nominal value, lies apart at 14h and is handled separately.
constexpr const char* kMeasureNames[] = {"probeMaximumValue", "probeMinimumValue", "probeResolution",
                                         "probeTolerance",    "probeAccuracy",     "probeNominalValue"};

// A code past its table is undetermined.
std::string NameOrUndetermined(std::span<const std::string> names, unsigned code)
{
    // Returns a copy, so the result outlives a temporary table such as the one LocationNames
    // builds.
    return code < names.size() ? names[code] : Translate("Undetermined");
}

// The word is passed on unscaled; the caption alone names the unit. A voltage of 0CE4h stands for
// 3300 millivolts.
void AddMeasuredValue(XmlObject& record, const char* name, const char* caption, uint16_t value)
{
    if (value == kUnknownMeasure)
        AddSmbiosProperty(record, name, Translate(caption), Translate("Unknown"));
    else
        AddHex16Property(record, name, Translate(caption), value);
}

std::vector<std::string> LocationNames(int type)
{
    // Works on a copy, so the temperature names do not pile up in the shared table or appear for
    // voltage and current probes. Code 0Ch is "Front Panel Board" for a temperature probe and
    // "Undetermined" for the others.
    std::vector<std::string> names = g_locationNames;
    if (type == kTemperature.type) {
        for (const char* extra : kTemperatureLocations)
            names.push_back(Translate(extra));
    }
    return names;
}

void DecodeProbe(const ProbeKind& kind, const SmbiosStruct& structure, const SmbiosStringTable& strings,
                 XmlObject& parent)
{
    // Must come before the lookups below: with empty tables every location and status would read
    // "Undetermined", apart from the temperature names, which would sit at the wrong indexes.
    InitProbeNames();
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate(kind.caption), kind.prefix, kind.type);
    AddSmbiosProperty(record, "probeDescription", Translate("Probe Description"), strings[structure.Byte(0x04)]);
    const uint8_t byte = structure.Byte(0x05);
    // The low five bits are the location and the top three the status: 67h gives 7, "Motherboard",
    // and 3, "OK".
    const std::string text = Translate("Location: ") + NameOrUndetermined(LocationNames(kind.type), byte & 0x1Fu) +
                             ", " + Translate("Status: ") + NameOrUndetermined(g_statusNames, byte >> 5);
    AddSmbiosProperty(record, "probeLocationAndStatus", Translate("Probe Location and Status"), text, byte);
    // Reads the words at 06h, 08h, 0Ah, 0Ch and 0Eh, ending just before the OEM value at 10h.
    for (std::size_t i = 0; i < 5; ++i)
        AddMeasuredValue(record, kMeasureNames[i], kind.measures[i], structure.Word(0x06 + 2 * i));
    AddHex32Property(record, "oemSpecific", Translate("OEM Specific Information"), structure.Dword(0x10));
    // The nominal value is optional: a structure of 14h bytes ends right before it, and the
    // property is then left out, not shown as unknown.
    if (structure.Length() > 0x14)
        AddMeasuredValue(record, kMeasureNames[5], kind.measures[5], structure.Word(0x14));
    parent.AddChild(std::move(record));
}

// Builds the first half of the text, ending in a comma for the status half to follow. Takes the
// parent because an invalid code is reported there.
std::string CoolingTypeHalf(XmlObject& parent, unsigned code)
{
    // Two cases end as null: codes 0Ah to 0Fh, which are gaps inside the table, and 11h to 1Fh,
    // which lie beyond it. The size test must come first.
    const char* name = code < std::size(kCoolingTypes) ? kCoolingTypes[code] : nullptr;
    const std::string shown = name == nullptr
                                  ? ReportInvalidSmbiosCode(parent, 27, "record type: %d, device type: %02xh", code)
                                  : (name[0] ? Translate(name) : std::string());
    return Translate("Device Type: ") + shown + ", ";
}

// The second half of the text. Only status 7 can miss the table once it is filled; it is reported
// as invalid, where a probe would say "Undetermined".
std::string CoolingStatusHalf(XmlObject& parent, unsigned status)
{
    const std::string shown = status < g_statusNames.size()
                                  ? g_statusNames[status]
                                  : ReportInvalidSmbiosCode(parent, 27, "record type: %d, status: %02xh", status);
    return Translate("Status: ") + shown;
}

}  // namespace

void InitProbeNames()
{
    // Safe to call on each decode, as tables already filled are kept; names therefore stay in the
    // language of the first call.
    FillNamesOnce(g_locationNames, kLocations);
    FillNamesOnce(g_statusNames, kStatus);
}

void DecodeVoltageProbe(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    DecodeProbe(kVoltage, structure, strings, parent);
}

void DecodeTemperatureProbe(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    DecodeProbe(kTemperature, structure, strings, parent);
}

void DecodeElectricalCurrentProbe(const SmbiosStruct& structure, const SmbiosStringTable& strings, int,
                                  XmlObject& parent)
{
    DecodeProbe(kCurrent, structure, strings, parent);
}

void DecodeCoolingDevice(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    // Fills the status names that CoolingStatusHalf reads; left empty, they would turn every
    // status into an invalid code.
    InitProbeNames();
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Cooling Device"), "coolingDevice", 27);
    AddHex16Property(record, "tempProbeHandle", Translate("Temperature Probe Handle"), structure.Word(0x04));
    const uint8_t byte = structure.Byte(0x06);
    // The byte splits as in a probe: 70h gives type 10h, "Active Cooling", and status 3, "OK".
    std::string text = CoolingTypeHalf(parent, byte & 0x1Fu);
    // A separate statement fixes the order, so a report about the type comes before one about the
    // status; within one expression the order of the two calls would be unspecified.
    text += CoolingStatusHalf(parent, byte >> 5);
    AddSmbiosProperty(record, "devTypeAndStatus", Translate("Cooling Device Type and Status"), text, byte);
    AddHex16Property(record, "coolingUnitGroup", Translate("Cooling Unit Group"), structure.Byte(0x07));
    AddHex32Property(record, "oemSpecific", Translate("OEM Specific Information"), structure.Dword(0x08));
    // The speed is present only in structures longer than 0Ch bytes; in shorter ones the property
    // is omitted.
    if (structure.Length() > 0x0C)
        AddMeasuredValue(record, "coolingNominalSpeed", "Cooling Device Nominal Speed (RPM)", structure.Word(0x0C));
    parent.AddChild(std::move(record));
}
