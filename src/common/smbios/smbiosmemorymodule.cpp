/*
 * Decodes memory controller (type 5) and memory module (type 6) structures, but only for SMBIOS
 * versions below 2.1; from 2.1 on both decoders return without adding anything. The version check
 * also fills the shared name lists for memory types and speeds, so it has to run before any field
 * is decoded. Bit fields become joined names or the name of their lowest set bit, and size codes
 * become powers of two. Zero bit fields leave their property out.
 */
#include "common/smbios/smbiosmemorymodule.h"

#include <span>
#include <vector>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"
#include "common/smbios/smbiosversion.h"

namespace {

constexpr const char* kMemoryTypes[] = {"",       "Other", "Unknown", "Standard", "Fast Page Mode", "EDO",
                                        "Parity", "ECC",   "SIMM",    "DIMM",     "Burst EDO",      "SDRAM"};
constexpr const char* kMemorySpeeds[] = {"", "Other", "Unknown", "70ns", "60ns", "50ns"};
// A plain code selects from this list, while the correcting list below is selected by bit, with
// bit b naming entry b + 1.
constexpr const char* kErrorDetecting[] = {"",           "Other",      "Unknown",     "None", "8-bit Parity",
                                           "32-bit ECC", "64-bit ECC", "128-bit ECC", "CRC"};
constexpr const char* kErrorCorrecting[] = {
    "", "Other", "Unknown", "None", "Single Bit Error Correcting", "Double Bit Error Correcting", "Error Scrubbing"};
constexpr const char* kInterleaves[] = {"",
                                        "Other",
                                        "Unknown",
                                        "One Way Interleave",
                                        "Two Way Interleave",
                                        "Four Way Interleave",
                                        "Eight Way Interleave",
                                        "Sixteen Way Interleave"};
constexpr const char* kVoltages[] = {"", "5V", "3.3V", "2.9V"};
constexpr const char* kErrorStatus[] = {"", "Uncorrectable Errors Received", "Correctable Errors Received",
                                        "Obtain Errors From Event Log"};

// Filled under the document's build lock, like everything the decoders touch.
std::vector<std::string> g_memoryTypeNames;
// Empty until InitMemoryTypeNames has run. JoinBitNames skips positions beyond the end, so reading
// too early would lose the names without an error.
std::vector<std::string> g_memorySpeedNames;

// The names of the set bits from first to last, bit b naming entry b + shift, in bit
// order joined by ", ".
std::string JoinBitNames(uint32_t bits, unsigned first, unsigned last, std::span<const std::string> names,
                         unsigned shift)
{
    std::string text;
    for (unsigned bit = first; bit <= last; ++bit) {
        // Set bits without an entry are skipped. With shift 1, speeds 0x000C has bits 2 and 3 set
        // and names entries 3 and 4: "70ns, 60ns".
        if (!((bits >> bit) & 1u) || bit + shift >= names.size())
            continue;
        if (!text.empty())
            text += ", ";
        text += names[bit + shift];
    }
    return text;
}

// The entry b + 1 of the lowest set bit b; a bit the table does not name is undetermined.
std::string LowestBitName(uint8_t bits, std::span<const std::string> names)
{
    // The byte must not be 0, or the loop finds no bit to stop at; both callers test for that
    // first.
    unsigned bit = 0;
    while (!((bits >> bit) & 1u))
        ++bit;
    // Error status 0x06 has bit 1 lowest and gives entry 2, "Correctable Errors Received"; higher
    // set bits are not shown. Status 0x08 would need entry 4 of a four-entry list and is
    // undetermined.
    return bit + 1 < names.size() ? names[bit + 1] : Translate("Undetermined");
}

void AddBitNames(XmlObject& record, const char* name, const char* caption, uint32_t bits, const std::string& names)
{
    // Tests the bits and not the text, so a field whose set bits have no names still appears, with
    // empty text and its raw value.
    if (bits != 0)
        AddSmbiosProperty(record, name, Translate(caption), names, bits);
}

// Does more than answer the question: on true the shared name lists have been filled, which the
// decoders rely on.
bool DecodedForThisVersion()
{
    if (SmbiosVersionAtLeast(2, 1))
        return false;
    InitMemoryTypeNames();
    return true;
}

}  // namespace

void InitMemoryTypeNames()
{
    FillNamesOnce(g_memoryTypeNames, kMemoryTypes);
    FillNamesOnce(g_memorySpeedNames, kMemorySpeeds);
}

// The code is a power of two in megabytes: 5 gives "32MB" and 9 gives "512MB". From 10 on the text
// changes to gigabytes, so 10 is "1GB" and 12 is "4GB".
std::string FormatMemorySize(uint8_t code)
{
    if (code == 0)
        return Translate("Unknown");
    if (code < 10)
        return std::to_string(1u << code) + "MB";
    // Sizes whose count of gigabytes does not fit 64 bits have no number to show.
    if (code - 10 >= 64)
        return Translate("Undetermined");
    return std::to_string(uint64_t{1} << (code - 10)) + "GB";
}

std::string FormatMemoryModuleSize(uint8_t size)
{
    // Bit 7 is masked off because it only tells single from double bank, so 0x7F and 0xFF both
    // mean not installed. The three special codes must be caught here, as FormatMemorySize would
    // call them undetermined.
    switch (size & 0x7Fu) {
    case 0x7D:
        return "Not determinable";
    case 0x7E:
        return "Installed but not enabled";
    case 0x7F:
        return "Not installed";
    default:
        break;
    }
    const std::string bank = (size & 0x80u) ? "double" : "single";
    // For 0x85 this gives "double-bank connection, Size Value 32MB".
    return bank + "-bank connection, Size Value " + FormatMemorySize(size & 0x7Fu);
}

void DecodeMemoryControllerInformation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    // Leaves before a record exists, so the parent is unchanged for versions this decoder does not
    // cover.
    if (!DecodedForThisVersion())
        return;
    // Kept in a local because it serves both the capability and the enabled capabilities further
    // down.
    const auto correcting = TranslatedTable(kErrorCorrecting);
    const auto interleaves = TranslatedTable(kInterleaves);
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Memory Controller Information"), "memCtrlrInfo", 5);
    AddIndexedProperty(record, "errDetectingMethod", Translate("Error Detecting Method"),
                       TranslatedTable(kErrorDetecting), structure.Byte(0x04));
    const uint8_t capability = structure.Byte(0x05);
    // Guards LowestBitName against 0. A capability of 0x08 has bit 3 set and gives entry 4,
    // "Single Bit Error Correcting".
    if (capability != 0)
        AddSmbiosProperty(record, "errCorrectingCapability", Translate("Error Correcting Capability"),
                          LowestBitName(capability, correcting), capability);
    AddIndexedProperty(record, "interleaveSupport", Translate("Interleave Support"), interleaves, structure.Byte(0x06));
    AddIndexedProperty(record, "interleaveCurrent", Translate("Current Interleave"), interleaves, structure.Byte(0x07));
    AddSmbiosProperty(record, "maxMemoryModuleSize", Translate("Maximul Memory Module Size"),
                      FormatMemorySize(structure.Byte(0x08)));
    const uint16_t speeds = structure.Word(0x09);
    AddBitNames(record, "supportedSpeeds", "Supported Speeds", speeds,
                JoinBitNames(speeds, 0, 4, g_memorySpeedNames, 1));
    const uint16_t types = structure.Word(0x0B);
    AddBitNames(record, "supportedMemTypes", "Supported Memory Types", types,
                JoinBitNames(types, 1, 11, g_memoryTypeNames, 0));
    const uint8_t volts = structure.Byte(0x0D);
    // The translated table is a temporary that lives until the end of this statement, long enough
    // because JoinBitNames copies the names into its own string. Volts 0x03 gives "5V, 3.3V".
    AddBitNames(record, "memModuleVolts", "Memory Module Voltage", volts,
                JoinBitNames(volts, 0, 2, TranslatedTable(kVoltages), 1));
    const uint8_t slots = structure.Byte(0x0E);
    AddHex16Property(record, "numAssociatedMemorySlots", Translate("Number of Associated Memory Slots"), slots);
    // One two-byte entry per slot lies between the slot count and this byte, so its offset moves:
    // 3 slots put it at 0x0F + 6 = 0x15, no slots at 0x0F.
    const uint8_t enabled = structure.Byte(0x0F + 2 * std::size_t{slots});
    AddBitNames(record, "enabledErrCorrectingCapabilities", "Enabled Error Correcting Capabilities", enabled,
                JoinBitNames(enabled, 0, 5, correcting, 1));
    parent.AddChild(std::move(record));
}

void DecodeMemoryModuleInformation(const SmbiosStruct& structure, const SmbiosStringTable& strings, int,
                                   XmlObject& parent)
{
    if (!DecodedForThisVersion())
        return;
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Memory Module Information"), "memModuleInfo", 6);
    AddSmbiosProperty(record, "socketDesignation", Translate("Socket Designation"), strings[structure.Byte(0x04)]);
    AddHex16Property(record, "bankConnections", Translate("Bank (RAS#) Connections"), structure.Byte(0x05));
    // The speed is a count of nanoseconds, not a code: 60 shows as "60ns". A speed of 0 adds no
    // property.
    const uint8_t speed = structure.Byte(0x06);
    if (speed != 0)
        AddSmbiosProperty(record, "currentMemSpeed", Translate("Current Memory Speed"), std::to_string(speed) + "ns",
                          speed);
    const uint16_t types = structure.Word(0x07);
    AddBitNames(record, "currentMemType", "Current Memory Type", types,
                JoinBitNames(types, 1, 11, g_memoryTypeNames, 0));
    // Both sizes use the same coding, with the bank bit and the special codes, and are passed as
    // text without the raw byte.
    AddSmbiosProperty(record, "installedMemSize", Translate("Installed Memory Size"),
                      FormatMemoryModuleSize(structure.Byte(0x09)));
    AddSmbiosProperty(record, "enabledMemSize", Translate("Enabled Memory Size"),
                      FormatMemoryModuleSize(structure.Byte(0x0A)));
    // A status of 0 adds no property and must not reach LowestBitName.
    const uint8_t status = structure.Byte(0x0B);
    if (status != 0)
        AddSmbiosProperty(record, "errStatus", Translate("Error Status"),
                          LowestBitName(status, TranslatedTable(kErrorStatus)), status);
    parent.AddChild(std::move(record));
}
