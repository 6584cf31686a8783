/*
 * Decodes an SMBIOS type 4 (processor) structure into a record element whose properties hold
 * display text. DecodeProcessorInformation fills a local record: it reads bytes, words and dwords
 * at fixed offsets, turns string numbers into texts through the string table, sends coded values
 * through the family table and the formatting helpers, and moves the finished record into the
 * parent last. The cache and core groups depend on the structure's length, and the core group also
 * on the SMBIOS version. No state is kept between calls.
 */
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosdecoder.h"
#include "common/smbios/smbiosnames.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"
#include "common/smbios/smbiosversion.h"

namespace {

// Family names are written as they stand in every locale.
constexpr const char* kFamilies03[] = {"8086",
                                       "80286",
                                       "Intel386",
                                       "Intel486",
                                       "8087",
                                       "80287",
                                       "80387",
                                       "80487",
                                       "Intel(R) Pentium(R)",
                                       "Intel(R) Pentium(R) Pro",
                                       "Intel(R) Pentium(R) II",
                                       "Intel(R) Pentium(R)/MMX",
                                       "Intel(R) Celeron(R)",
                                       "Intel(R) Pentium(R) II Xeon",
                                       "Intel(R) Pentium(R) III",
                                       "M1",
                                       "M2"};
constexpr const char* kFamilies1D[] = {"AMD Athlon"};
// Covers 0x82 to 0x88. Codes 0x89 to 0xA0 belong to no run.
constexpr const char* kFamilies82[] = {"Intel(R) Itanium",
                                       "AMD Athlon 64",
                                       "AMD Opteron",
                                       "AMD Sempron",
                                       "AMD Turion 64 Mobile Technology",
                                       "Dual-Core AMD Opteron",
                                       "AMD Athlon 64 X2 Dual-Core"};
// The position gives the code: the first entry is 0xA1, "Pentium(R) 4" is the eighteenth and so
// 0xB2, and "Intel(R) Core i7" is 0xC6. The blank entries keep the places of 0xB4 and 0xBE; taking
// one out would shift the later names down by one code.
constexpr const char* kFamiliesA1[] = {"Quad-Core Intel(R) Xeon(R) 3200 Series",
                                       "Dual-Core Intel(R) Xeon(R) 3000 Series",
                                       "Quad-Core Intel(R) Xeon(R) 5300 Series",
                                       "Dual-Core Intel(R) Xeon(R) 5100 Series",
                                       "Dual-Core Intel(R) Xeon(R) 5000 Series",
                                       "Dual-Core Intel(R) Xeon(R) LV",
                                       "Dual-Core Intel(R) Xeon(R) ULV",
                                       "Dual-Core Intel(R) Xeon(R) 7100 Series",
                                       "Quad-Core Intel(R) Xeon(R) 5400 Series",
                                       "Quad-Core Intel(R) Xeon(R)",
                                       "Dual-Core Intel(R) Xeon(R) 5200 Series",
                                       "Dual-Core Intel(R) Xeon(R) 7200 Series",
                                       "Quad-Core Intel(R) Xeon(R) 7300 Series",
                                       "Quad-Core Intel(R) Xeon(R) 7400 Series",
                                       "Multi-Core Intel(R) Xeon(R) 7400 Series",
                                       "Pentium(R) III Xeon(R)",
                                       "Pentium(R) III SpeedStep",
                                       "Pentium(R) 4",
                                       "Intel(R) Xeon(R)",
                                       "",
                                       "Intel(R) Xeon(R) MP",
                                       "AMD Athlon XP",
                                       "AMD Athlon MP",
                                       "Intel(R) Itanium 2",
                                       "Intel(R) Pentium(R) M",
                                       "Intel(R) Celeron(R) D",
                                       "Intel(R) Pentium(R) D",
                                       "Intel(R) Pentium(R) Extreme Edition",
                                       "Intel(R) Core Solo",
                                       "",
                                       "Intel(R) Core 2 Duo",
                                       "Intel(R) Core 2 Solo",
                                       "Intel(R) Core 2 Extreme",
                                       "Intel(R) Core 2 Quad",
                                       "Intel(R) Core 2 Extreme mobile",
                                       "Intel(R) Core 2 Duo mobile",
                                       "Intel(R) Core 2 Solo mobile",
                                       "Intel(R) Core i7",
                                       "Dual-Core Intel(R) Celeron(R)"};
constexpr const char* kFamiliesCD[] = {"Intel(R) Core i5", "Intel(R) Core i3"};
// The blank entries keep the places of 0xD9 and 0xDC, so that the 5xxx names start at 0xDA and the
// 7xxx names at 0xDD.
constexpr const char* kFamiliesD6[] = {"Multi-Core Intel(R) Xeon(R)",
                                       "Dual-Core Intel(R) Xeon(R) 3xxx Series",
                                       "Quad-Core Intel(R) Xeon(R) 3xxx Series",
                                       "",
                                       "Dual-Core Intel(R) Xeon(R) 5xxx Series",
                                       "Quad-Core Intel(R) Xeon(R) 5xxx Series",
                                       "",
                                       "Dual-Core Intel(R) Xeon(R) 7xxx Series",
                                       "Quad-Core Intel(R) Xeon(R) 7xxx Series",
                                       "Multi-Core Intel(R) Xeon(R) 7xxx Series",
                                       "Multi-Core Intel(R) Xeon(R) 3400 Series"};
// Covers 0xE6 to 0xEF; "AMD Phenom II" is the seventh entry and therefore 0xEC.
constexpr const char* kFamiliesE6[] = {"Embedded AMD Opteron Quad-Core",
                                       "AMD Phenom Triple-Core",
                                       "AMD Turion Ultra Dual-Core Mobile",
                                       "AMD Turion Dual-Core Mobile",
                                       "AMD Athlon Dual-Core",
                                       "AMD Sempron SI",
                                       "AMD Phenom II",
                                       "AMD Athlon II",
                                       "Six-Core AMD Opteron",
                                       "AMD Sempron M"};
// Each run pairs the code of its first name with the names that follow on from it, so 0x84 is the
// third entry of the 0x82 run, "AMD Opteron". The runs are in ascending order and do not overlap.
constexpr SmbiosNameRun kFamilyRuns[] = {{0x03, kFamilies03}, {0x1D, kFamilies1D}, {0x82, kFamilies82},
                                         {0xA1, kFamiliesA1}, {0xCD, kFamiliesCD}, {0xD6, kFamiliesD6},
                                         {0xE6, kFamiliesE6}};
// A count of 256 takes in every value a uint8_t can hold, so no family byte lies beyond the table.
constexpr SmbiosNameTable kFamilies(kFamilyRuns, 256);

constexpr uint8_t kFamilyUnknown = 0x02;
// The value a structure carries when there is no such cache or no handle is given for it.
constexpr uint16_t kNoCacheHandle = 0xFFFF;
// This guard and the next are compared with Length() by a strict greater-than, so the core group
// needs at least 36 bytes and the cache group at least 26.
constexpr std::size_t kCoreFieldsGuard = 35;
constexpr std::size_t kCacheFieldsGuard = 25;

// The top bit selects one of two encodings. When it is set, the other seven bits are tenths of a
// volt: 0x8C leaves 12, which gives "1.2 V". When it is clear, the low three bits are flags for
// fixed levels: 0x02 gives "3.3 V".
std::string VoltageText(uint8_t voltage)
{
    if (voltage & 0x80u) {
        const unsigned tenths = voltage & 0x7Fu;
        return FormatString("%u.%u V", tenths / 10, tenths % 10);
    }
    const unsigned levels = voltage & 0x07u;
    // Bits 3 to 6 name no level in this form, so a byte with one of them set, such as 0x0A, is
    // reported as unknown rather than read in part. So is a byte without any level flag, such as
    // 0x00.
    if ((voltage & 0x78u) || levels == 0)
        return Translate("Unknown");
    switch (levels) {
    case 0x01:
        return "5 V";
    case 0x02:
        return "3.3 V";
    case 0x04:
        return "2.9 V";
    // More than one flag is set: 0x03 means both 5 V and 3.3 V, so no single figure can be given.
    default:
        return Translate("Configurable Voltage");
    }
}

// The caption comes in English and is translated here. A speed of 0 means that it is not known:
// 133 gives "133 MHz", 0 gives the word "Unknown".
void AddSpeedProperty(XmlObject& record, const std::string& name, const char* caption, uint16_t mhz)
{
    AddSmbiosProperty(record, name, Translate(caption), mhz ? FormatString("%u MHz", mhz) : Translate("Unknown"));
}

void AddCacheHandleProperty(XmlObject& record, const std::string& name, const char* caption, uint16_t handle)
{
    // Without a cache the whole property is left out instead of showing FFFFh. Handle 0x0007 is
    // written as "0007h", the same form SetHandleAttribute gives to a structure's own handle, so
    // the two can be matched as text.
    if (handle != kNoCacheHandle)
        AddHex16Property(record, name, Translate(caption), handle);
}

// The handles are words, two bytes apart. The three bytes after them are string numbers, not text:
// each picks an entry of the structure's string table, and an entry that is empty or blank is
// written as "Not available".
void AddCacheAndTagFields(XmlObject& record, const SmbiosStruct& s, const SmbiosStringTable& strings)
{
    AddCacheHandleProperty(record, "l1cache", "L1 Cache Handle", s.Word(0x1A));
    AddCacheHandleProperty(record, "l2cache", "L2 Cache Handle", s.Word(0x1C));
    AddCacheHandleProperty(record, "l3cache", "L3 Cache Handle", s.Word(0x1E));
    AddSmbiosProperty(record, "cpuSerialNumber", Translate("Processor Serial Number"), strings[s.Byte(0x20)]);
    AddSmbiosProperty(record, "cpuAssetTag", Translate("Process Asset Tag"), strings[s.Byte(0x21)]);
    AddSmbiosProperty(record, "cpuPartNumber", Translate("Processor Part Number"), strings[s.Byte(0x22)]);
}

// The counts go through the numeric overload, so a count of 0 still appears, as "0".
void AddCoreFields(XmlObject& record, const SmbiosStruct& s)
{
    AddSmbiosProperty(record, "cpuCoreCount", Translate("Processor Core Count"), s.Byte(0x23));
    AddSmbiosProperty(record, "cpuCoreEnabled", Translate("Processor Core Enabled"), s.Byte(0x24));
    AddSmbiosProperty(record, "cpuThreadCount", Translate("Processor Thread Count"), s.Byte(0x25));
    // Bit 2 of the characteristics word is the 64-bit flag: 0x00FC has it set and gives "Yes". The
    // other bits are not reported.
    const bool is64Bit = s.Word(0x26) & 0x0004u;
    AddSmbiosProperty(record, "cpu64BitEnabled", Translate("Processor Characteristics"),
                      Translate(is64Bit ? "Yes" : "No"));
}

}  // namespace

// Tries the special code first, then the table, and last falls back to "Other" with the code in
// hex, so that families without a name can still be told apart: 0x01 gives "Other (01h)". Names
// from the table are returned untranslated.
std::string GetProcessorFamilyName(uint8_t family)
{
    if (family == kFamilyUnknown)
        return Translate("Unknown");
    const char* name = kFamilies.Find(family);
    if (*name)
        return name;
    return Translate("Other") + FormatString(" (%02Xh)", static_cast<unsigned>(family));
}

void DecodeProcessorInformation(const SmbiosStruct& s, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, s, Translate("Processor Information"), "procInfo", 4);
    AddSmbiosProperty(record, "socket", Translate("Socket"), strings[s.Byte(0x04)]);
    AddSmbiosProperty(record, "family", Translate("Family"), GetProcessorFamilyName(s.Byte(0x06)));
    AddSmbiosProperty(record, "manufacturer", Translate("Manufacturer"), strings[s.Byte(0x07)]);
    AddSmbiosProperty(record, "processorVersion", Translate("Processor Version"), strings[s.Byte(0x10)]);
    AddSmbiosProperty(record, "cpuvoltage", Translate("Voltage"), VoltageText(s.Byte(0x11)));
    AddSpeedProperty(record, "externalClock", "External Clock", s.Word(0x12));
    AddSpeedProperty(record, "maximumSpeed", "Maximum Speed", s.Word(0x14));
    AddSpeedProperty(record, "currentSpeed", "Current Speed", s.Word(0x16));
    // Bit 6 of the status byte tells whether the socket holds a processor: 0x41 gives "true" and
    // 0x01 gives "false". Both words are written untranslated.
    AddSmbiosProperty(record, "socketPopulated", Translate("Socket Populated"),
                      (s.Byte(0x18) & 0x40u) ? "true" : "false");
    // The two dwords of the processor ID field hold EAX and EDX of CPUID leaf 1. They are written
    // as eight hex digits, without the trailing h that FormatHex adds.
    AddSmbiosProperty(record, "cpuidStdLv1eax", "cpuidStdLv1eax", FormatString("%08X", s.Dword(0x08)));
    AddSmbiosProperty(record, "cpuidStdLv1edx", "cpuidStdLv1edx", FormatString("%08X", s.Dword(0x0C)));
    // The core group is tested inside the cache group, so it is never written alone. A 35-byte
    // structure gets the cache and tag fields only; a 40-byte one also gets the core fields if the
    // SMBIOS version is 2.5 or later.
    if (s.Length() > kCacheFieldsGuard) {
        AddCacheAndTagFields(record, s, strings);
        if (s.Length() > kCoreFieldsGuard && SmbiosVersionAtLeast(2, 5))
            AddCoreFields(record, s);
    }
    // Comes last because the record is moved away: a property added after this would not reach the
    // parent.
    parent.AddChild(std::move(record));
}
