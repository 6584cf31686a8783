/*
 * Turns an SMBIOS cache structure into an XML record. The configuration word is cut into bit
 * fields that index name tables, the two size words become readable sizes, and the SRAM bytes are
 * bit sets that are spelled out name by name. Speed, error correction, cache type and
 * associativity are added only when the structure is long enough to hold them all.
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

constexpr const char* kOperationalModes[] = {"Write Through", "Write Back", "Varies with Memory Address", "Unknown"};
constexpr const char* kEnableBits[] = {"Disabled", "Enabled"};
// The reserved location 10b is shown as "Other".
constexpr const char* kLocations[] = {"Internal", "External", "Other", "Unknown"};
constexpr const char* kSocketed[] = {"Not Socketed", "Socketed"};
// Indexed by bit number, so the eighth entry gives bit 7 a place.
constexpr const char* kSramTypes[] = {"Other",          "Unknown",     "Non-Burst",    "Burst",
                                      "Pipeline Burst", "Synchronous", "Asynchronous", ""};
// Codes here start at 1, as they do for the cache types and associativities below; the blank entry
// takes index 0.
constexpr const char* kErrorCorrections[] = {"",       "Other",          "Unknown",       "None",
                                             "Parity", "Single-bit ECC", "Double-bit ECC"};
constexpr const char* kSystemCacheTypes[] = {"", "Other", "Unknown", "Instruction", "Data", "Unified"};
constexpr const char* kAssociativities[] = {"",
                                            "Other",
                                            "Unknown",
                                            "Direct Mapped",
                                            "2-way Set Associative",
                                            "4-way Set Associative",
                                            "Fully Associative",
                                            "8-way Set Associative",
                                            "16-way Set Associative"};

// The last of the four later fields is the byte at 12h, so a length of 13h is the least that
// contains them.
constexpr std::size_t kLengthWithSpeed = 0x13;

// Bits 14 to 0 in units of 1 KB, or of 64 KB when bit 15 is set.
uint32_t CacheKilobytes(uint16_t size)
{
    const uint32_t units = size & 0x7FFFu;
    // 0200h is 512 KB, while 8010h is 16 * 64 = 1024 KB. The largest result, 7FFFh * 64 = 2097088,
    // needs more than 16 bits, hence the wider type.
    return (size & 0x8000u) ? units * 64 : units;
}

std::string FormatCacheWord(uint16_t size)
{
    return FormatCacheSize(static_cast<uint8_t>(size & 0xFFu), static_cast<uint8_t>(size >> 8));
}

void AddConfiguration(XmlObject& record, uint16_t configuration)
{
    // Each mask is as wide as its table is long, so no index can run past the end. 0180h reads
    // Write Back, Enabled, Internal, Not Socketed and L1.
    AddIndexedProperty(record, "operationalMode", Translate("Operational Mode"), SmbiosNameTable(kOperationalModes),
                       (configuration >> 8) & 0x03u);
    AddIndexedProperty(record, "enableBit", Translate("Enable Bit"), SmbiosNameTable(kEnableBits),
                       (configuration >> 7) & 0x01u);
    AddIndexedProperty(record, "location", Translate("Location"), SmbiosNameTable(kLocations),
                       (configuration >> 5) & 0x03u);
    AddIndexedProperty(record, "socketed", Translate("Socketed"), SmbiosNameTable(kSocketed),
                       (configuration >> 3) & 0x01u);
    // The field counts levels from 0, so 0 is L1 and 7 is L8.
    AddSmbiosProperty(record, "cacheLevel", Translate("Cache Level"), FormatString("L%u", (configuration & 0x07u) + 1));
}

void AddInstalledSize(XmlObject& record, uint16_t size)
{
    const std::string caption = Translate("Installed Cache Size");
    // Zero means an empty socket here and gets its own wording. Otherwise the raw value beside the
    // text is the size in kilobytes, not the encoded word. The maximum size has no such case, so a
    // zero there shows as "0.0KB".
    if (size == 0)
        AddSmbiosProperty(record, "installedCacheSize", caption, Translate("Not Installed"), std::string("0"));
    else
        AddSmbiosProperty(record, "installedCacheSize", caption, FormatCacheWord(size), CacheKilobytes(size));
}

void AddSpeedAndKinds(XmlObject& record, const SmbiosStruct& s)
{
    const uint8_t speed = s.Byte(0x0F);
    // A speed of 0 stands for unknown, not for zero nanoseconds.
    AddSmbiosProperty(record, "cacheSpeed", Translate("Cache Speed"),
                      speed ? FormatString("%u ", speed) + Translate("nanoseconds") : Translate("Unknown"));
    AddIndexedProperty(record, "errorCorrectionType", Translate("Error Correction Type"),
                       SmbiosNameTable(kErrorCorrections), s.Byte(0x10));
    AddIndexedProperty(record, "sysCacheType", Translate("System Cache Type"), SmbiosNameTable(kSystemCacheTypes),
                       s.Byte(0x11));
    AddIndexedProperty(record, "cacheAssociativity", Translate("Associativity"), SmbiosNameTable(kAssociativities),
                       s.Byte(0x12));
}

}  // namespace

std::string FormatCacheSize(uint8_t low, uint8_t high)
{
    // The two bytes are joined again before decoding, because the unit flag is the top bit of the
    // high byte.
    float size = static_cast<float>(CacheKilobytes(static_cast<uint16_t>(low | high << 8)));
    char unit = 'K';
    // The step to megabytes divides by 1000 and begins above it: 1000 stays "1000KB", while 1024
    // becomes 1.024 and prints as "1.0MB".
    if (size > 1000) {
        size /= 1000;
        unit = 'M';
    }
    // Below 2 one decimal in three places at least, else the whole number alone.
    const bool small = size < 2;
    // The stars take width and precision from the arguments. 1536 KB prints "1.5MB" and 2048 KB
    // prints "2MB"; from 2 up the number is rounded, so 2560 KB prints "3MB".
    return FormatString("%*.*f%cB", small ? 3 : 0, small ? 1 : 0, static_cast<double>(size), unit);
}

std::string FormatSramTypes(uint8_t types)
{
    std::string text;
    bool first = true;
    for (unsigned bit = 0; bit < 8; ++bit) {
        // Names come out from the lowest bit up: 28h has bits 3 and 5 and gives "Burst
        // Synchronous". A byte of 0 gives an empty text.
        if (!(types & (1u << bit)))
            continue;
        if (!first)
            text += ' ';
        first = false;
        text += SmbiosNameTable(kSramTypes).Name(bit);
    }
    return text;
}

void DecodeCacheInformation(const SmbiosStruct& s, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, s, Translate("Cache Information"), "cacheInfo", 7);
    // The structure's own handle, in hexadecimal without prefix or padding, is stored so that
    // other records can be matched to this cache.
    AddSmbiosProperty(record, "cpu2cachecrossreference", Translate("Cache Handle"),
                      FormatString("%X", static_cast<unsigned>(s.Handle())));
    AddSmbiosProperty(record, "socketDesignation", Translate("Socket Designation"), strings[s.Byte(0x04)]);
    AddConfiguration(record, s.Word(0x05));
    AddSmbiosProperty(record, "maxCacheSize", Translate("Maximum Cache Size"), FormatCacheWord(s.Word(0x07)));
    AddInstalledSize(record, s.Word(0x09));
    // The SRAM fields are words, but the named types all lie in the low byte, so one byte of each
    // is read.
    AddSmbiosProperty(record, "supportedSRAM", Translate("Supported SRAM"), FormatSramTypes(s.Byte(0x0B)));
    AddSmbiosProperty(record, "currentSRAM", Translate("Current SRAM"), FormatSramTypes(s.Byte(0x0D)));
    // A shorter structure simply lacks these properties; they are not reported as unknown.
    if (s.Length() >= kLengthWithSpeed)
        AddSpeedAndKinds(record, s);
    parent.AddChild(std::move(record));
}
