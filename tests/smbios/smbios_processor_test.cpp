// Processor and cache records.
#include <gtest/gtest.h>

#include "common/smbios/smbiosdecoder.h"
#include "smbios_test_util.h"
#include "support/elements.h"

using namespace smbiostest;

namespace {

// Checks processor (type 4) and cache (type 7) records: field order, bit fields, units, fallback
// texts and the lengths and versions that bring in later fields. ProcessorFields and CacheFields
// fill a typical structure, a test overwrites single bytes with Put, and Processor or Cache adds
// the strings and decodes the result. Offsets given to Put are those within the whole structure,
// header included. The family, cache size and SRAM formatters are also called directly, so their
// tables can be tested without building a record for each code.
std::vector<uint8_t> ProcessorFields(std::size_t length)
{
    std::vector<uint8_t> f = Fields(length);
    Put(f, 0x04, 1);
    Put(f, 0x06, 0xB3);
    Put(f, 0x07, 2);
    Put(f, 0x08, 0x000306C3, 4);
    Put(f, 0x0C, 0xBFEBFBFF, 4);
    Put(f, 0x10, 3);
    // With the top bit set, the other seven bits are tenths of a volt: 0Ch is 12, so 1.2 V.
    Put(f, 0x11, 0x8C);
    Put(f, 0x12, 100, 2);
    Put(f, 0x14, 4000, 2);
    Put(f, 0x16, 2400, 2);
    // Bit 6 says that the socket is populated. Without it, 01h reads as not populated.
    Put(f, 0x18, 0x41);
    return f;
}

XmlObject Processor(const std::vector<uint8_t>& f, uint8_t major = 3, uint8_t minor = 0)
{
    return DecodeRecord(Structure(4, 4, f, {"SOCKET 0", "Intel", "Xeon E5  ", "SN1", "TAG1", "PN1"}), major, minor);
}

std::vector<uint8_t> FullProcessorFields()
{
    std::vector<uint8_t> f = ProcessorFields(0x2A);
    Put(f, 0x1A, 0x0005, 2);
    // FFFFh in the second cache handle means that there is no such cache, so the expected names go
    // from l1cache straight to l3cache.
    Put(f, 0x1C, 0xFFFF, 2);
    Put(f, 0x1E, 0x0007, 2);
    Put(f, 0x20, 4);
    Put(f, 0x21, 5);
    Put(f, 0x22, 9);  // past the last string
    // The core count, enabled cores and thread count are three single bytes in a row, given
    // different values so that a mix-up would show.
    Put(f, 0x23, 8);
    Put(f, 0x24, 6);
    Put(f, 0x25, 16);
    // The characteristics word has bit 2 set, which is the one that gives the 64-bit property
    // "Yes".
    Put(f, 0x26, 0x00FC, 2);
    return f;
}

TEST(ProcessorInformation, AllFieldsInOrder)
{
    const XmlObject record = Processor(FullProcessorFields());
    EXPECT_EQ(record.GetAttribute("name"), "procInfo0004");
    EXPECT_EQ(record.GetAttribute("caption"), "Processor Information - Type 4");
    // The order is part of the check. No l2cache appears, because its handle is FFFFh.
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"socket",          "family",          "manufacturer",   "processorVersion",
                                        "cpuvoltage",      "externalClock",   "maximumSpeed",   "currentSpeed",
                                        "socketPopulated", "cpuidStdLv1eax",  "cpuidStdLv1edx", "l1cache",
                                        "l3cache",         "cpuSerialNumber", "cpuAssetTag",    "cpuPartNumber",
                                        "cpuCoreCount",    "cpuCoreEnabled",  "cpuThreadCount", "cpu64BitEnabled"}));
    const std::pair<const char*, const char*> expected[] = {
        {"socket", "SOCKET 0"},         {"family", "Intel(R) Xeon(R)"},
        {"manufacturer", "Intel"},      {"processorVersion", "Xeon E5"},
        {"cpuvoltage", "1.2 V"},        {"externalClock", "100 MHz"},
        {"maximumSpeed", "4000 MHz"},   {"currentSpeed", "2400 MHz"},
        {"socketPopulated", "true"},    {"cpuidStdLv1eax", "000306C3"},
        {"cpuidStdLv1edx", "BFEBFBFF"}, {"l1cache", "0005h"},
        {"l3cache", "0007h"},           {"cpuSerialNumber", "SN1"},
        {"cpuAssetTag", "TAG1"},        {"cpuPartNumber", "Not available"},
        {"cpuCoreCount", "8"},          {"cpuCoreEnabled", "6"},
        {"cpuThreadCount", "16"},       {"cpu64BitEnabled", "Yes"}};
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(Value(record, name), value) << name;
        // None of the processor properties carries a raw value, unlike several of the cache ones.
        EXPECT_EQ(Value(record, name, "raw"), "Not available") << name;
    }
    ASSERT_FALSE(Properties(record, "cpuidStdLv1eax").empty());
    EXPECT_EQ(Properties(record, "cpuidStdLv1eax")[0]->GetAttribute("caption"), "cpuidStdLv1eax");
    ASSERT_FALSE(Properties(record, "cpuAssetTag").empty());
    EXPECT_EQ(Properties(record, "cpuAssetTag")[0]->GetAttribute("caption"), "Process Asset Tag");
}

TEST(ProcessorInformation, FamilyNames)
{
    // The codes sit at the edges of the named ranges, such as 13h and 14h. A code without a name
    // is shown as "Other" with two upper-case hex digits. Code 01h takes that form as well, while
    // 02h is plainly "Unknown".
    const std::pair<uint8_t, const char*> cases[] = {{0xB3, "Intel(R) Xeon(R)"},
                                                     {0x02, "Unknown"},
                                                     {0x01, "Other (01h)"},
                                                     {0x00, "Other (00h)"},
                                                     {0xB4, "Other (B4h)"},
                                                     {0xFE, "Other (FEh)"},
                                                     {0xFF, "Other (FFh)"},
                                                     {0x03, "8086"},
                                                     {0x13, "M2"},
                                                     {0x14, "Other (14h)"},
                                                     {0x1D, "AMD Athlon"},
                                                     {0x82, "Intel(R) Itanium"},
                                                     {0x88, "AMD Athlon 64 X2 Dual-Core"},
                                                     {0xBE, "Other (BEh)"},
                                                     {0xC6, "Intel(R) Core i7"},
                                                     {0xCE, "Intel(R) Core i3"},
                                                     {0xD9, "Other (D9h)"},
                                                     {0xE0, "Multi-Core Intel(R) Xeon(R) 3400 Series"},
                                                     {0xEF, "AMD Sempron M"},
                                                     {0xF0, "Other (F0h)"}};
    for (const auto& [code, name] : cases)
        EXPECT_EQ(GetProcessorFamilyName(code), name) << int{code};
}

TEST(ProcessorInformation, VoltageSpeedAndStatusForms)
{
    // With the top bit clear, the byte is a set of flags: 1 is 5 V, 2 is 3.3 V and 4 is 2.9 V, and
    // more than one of them means configurable. 09h also has bit 3 set and is unknown, although
    // its lowest bit alone would mean 5 V. With the top bit set, the rest is tenths of a volt: A1h
    // leaves 21h, 33, so 3.3 V, and FFh leaves 127, so 12.7 V.
    const std::pair<uint8_t, const char*> voltages[] = {{0x01, "5 V"},
                                                        {0x02, "3.3 V"},
                                                        {0x04, "2.9 V"},
                                                        {0x03, "Configurable Voltage"},
                                                        {0x07, "Configurable Voltage"},
                                                        {0x00, "Unknown"},
                                                        {0x09, "Unknown"},
                                                        {0x80, "0.0 V"},
                                                        {0xA1, "3.3 V"},
                                                        {0xFF, "12.7 V"},
                                                        {0x8C, "1.2 V"}};
    for (const auto& [code, text] : voltages) {
        std::vector<uint8_t> f = ProcessorFields(0x1A);
        Put(f, 0x11, code);
        EXPECT_EQ(Value(Processor(f), "cpuvoltage"), text) << int{code};
    }
    std::vector<uint8_t> f = ProcessorFields(0x1A);
    // A current speed of zero is shown as unknown, not as 0 MHz.
    Put(f, 0x16, 0, 2);
    Put(f, 0x18, 0x01);
    const XmlObject record = Processor(f);
    EXPECT_EQ(Value(record, "currentSpeed"), "Unknown");
    EXPECT_EQ(Value(record, "socketPopulated"), "false");
}

TEST(ProcessorInformation, LengthAndVersionDecideTheLaterFields)
{
    // Length 19h is just enough for the status byte at 18h, so the list ends before the cache
    // handles.
    EXPECT_EQ(LastOf(PropertyNames(Processor(ProcessorFields(0x19)))), "cpuidStdLv1edx");
    // The structure is the same in each round and only the version changes. The core fields appear
    // from 2.5 on, and the count is unsigned to match size().
    for (auto [major, minor, count] :
         {std::tuple{2, 4, 0u}, std::tuple{2, 5, 1u}, std::tuple{2, 8, 1u}, std::tuple{3, 0, 1u}}) {
        const XmlObject record =
            Processor(FullProcessorFields(), static_cast<uint8_t>(major), static_cast<uint8_t>(minor));
        EXPECT_EQ(Properties(record, "cpuCoreCount").size(), count) << major << "." << minor;
        EXPECT_EQ(Properties(record, "cpu64BitEnabled").size(), count) << major << "." << minor;
        // The part number depends on the length only, so it is present for version 2.4 too. Its
        // string number 9 is past the last string.
        EXPECT_EQ(Value(record, "cpuPartNumber"), "Not available");
    }
    // Bit 2 alone decides: 0004h and 00FCh contain it, 0002h does not.
    for (auto [word, text] : {std::pair{0x0004, "Yes"}, std::pair{0x00FC, "Yes"}, std::pair{0x0002, "No"}}) {
        std::vector<uint8_t> f = FullProcessorFields();
        Put(f, 0x26, static_cast<uint64_t>(word), 2);
        EXPECT_EQ(Value(Processor(f), "cpu64BitEnabled"), text) << word;
    }
}

TEST(ProcessorInformation, AShortStructureReadsZerosNotItsStrings)
{
    // Length 1Ah passes the cache-handle test but holds none of those fields: they read
    // as zeros inside the bounded view, never as the string bytes that follow.
    const XmlObject cacheless = Processor(ProcessorFields(0x1A));
    // A zero handle is still shown, since only FFFFh stands for no cache. A string number read as
    // zero gives the missing-string text.
    EXPECT_EQ(Value(cacheless, "l1cache"), "0000h");
    EXPECT_EQ(Value(cacheless, "cpuSerialNumber"), "Not available");
    // Length 24h passes the core test; the characteristics word lies outside.
    std::vector<uint8_t> f = ProcessorFields(0x24);
    // Offset 23h is the last byte of a structure 24h long, so the core count is real, while the
    // thread count at 25h is already outside and reads as zero.
    Put(f, 0x23, 4);
    const XmlObject record = Processor(f);
    EXPECT_EQ(Value(record, "cpuCoreCount"), "4");
    EXPECT_EQ(Value(record, "cpuThreadCount"), "0");
    EXPECT_EQ(Value(record, "cpu64BitEnabled"), "No");
}

// Fills a cache structure up to offset 0Eh, so the length must be at least 0Fh. Both size words
// default to 0100h, which is 256 KB, and the two SRAM words differ so that supported and current
// types cannot be confused.
std::vector<uint8_t> CacheFields(std::size_t length, uint16_t configuration, uint16_t maxSize = 0x0100,
                                 uint16_t installed = 0x0100)
{
    std::vector<uint8_t> f = Fields(length);
    Put(f, 0x04, 1);
    Put(f, 0x05, configuration, 2);
    Put(f, 0x07, maxSize, 2);
    Put(f, 0x09, installed, 2);
    Put(f, 0x0B, 0x20, 2);
    Put(f, 0x0D, 0x48, 2);
    return f;
}

// The handle matters here beyond the record name: it is also the value of cpu2cachecrossreference,
// in hex without leading zeros, so 0701h gives "701" and 001Ah gives "1A".
XmlObject Cache(const std::vector<uint8_t>& f, uint16_t handle = 0x0701)
{
    return DecodeRecord(Structure(7, handle, f, {"L1 Cache"}));
}

TEST(CacheInformation, ConfigurationSizesAndSramInOrder)
{
    // 0180h has bit 7 set for enabled and 1 in bits 8 and 9 for write back; its zero bits mean
    // level 1, not socketed and internal. In the size word 8040h the top bit selects units of 64
    // KB, so 40h units are 4096 KB.
    std::vector<uint8_t> f = CacheFields(0x13, 0x0180, 0x8040, 0x8040);
    // The speed, error correction, type and associativity bytes take offsets 0Fh to 12h, so they
    // need the full length of 13h.
    Put(f, 0x0F, 15);
    Put(f, 0x10, 0x06);
    Put(f, 0x11, 0x05);
    Put(f, 0x12, 0x08);
    const XmlObject record = Cache(f);
    EXPECT_EQ(record.GetAttribute("name"), "cacheInfo0701");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"cpu2cachecrossreference", "socketDesignation", "operationalMode", "enableBit",
                                        "location", "socketed", "cacheLevel", "maxCacheSize", "installedCacheSize",
                                        "supportedSRAM", "currentSRAM", "cacheSpeed", "errorCorrectionType",
                                        "sysCacheType", "cacheAssociativity"}));
    // The third column is the raw attribute, with "Not available" where the property has none. For
    // the installed size it is the number of kilobytes, 4096, not the stored word 8040h.
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"cpu2cachecrossreference", "701", "Not available"},
        {"socketDesignation", "L1 Cache", "Not available"},
        {"operationalMode", "Write Back", "1"},
        {"enableBit", "Enabled", "1"},
        {"location", "Internal", "0"},
        {"socketed", "Not Socketed", "0"},
        {"cacheLevel", "L1", "Not available"},
        {"maxCacheSize", "4MB", "Not available"},
        {"installedCacheSize", "4MB", "4096"},
        {"supportedSRAM", "Synchronous", "Not available"},
        {"currentSRAM", "Burst Asynchronous", "Not available"},
        {"cacheSpeed", "15 nanoseconds", "Not available"},
        {"errorCorrectionType", "Double-bit ECC", "6"},
        {"sysCacheType", "Unified", "5"},
        {"cacheAssociativity", "16-way Set Associative", "8"}};
    for (const auto& [name, value, raw] : expected) {
        EXPECT_EQ(Value(record, name), value) << name;
        EXPECT_EQ(Value(record, name, "raw"), raw) << name;
    }
    EXPECT_EQ(Value(Cache(f, 0x001A), "cpu2cachecrossreference"), "1A");
}

TEST(CacheInformation, ConfigurationWords)
{
    struct Case {
        uint16_t word;
        const char* mode;
        const char* enabled;
        const char* location;
        const char* socketed;
        const char* level;
    };
    // The low three bits are the level less one, bit 3 is socketed, bits 5 and 6 the location, bit
    // 7 enabled and bits 8 and 9 the mode. For example, 02A2h has 2 in the low bits, so L3, then
    // location 1, enabled and mode 2. 004Fh has 7, so L8, with the socketed bit set, location 2,
    // not enabled and mode 0.
    const Case cases[] = {{0x0180, "Write Back", "Enabled", "Internal", "Not Socketed", "L1"},
                          {0x02A2, "Varies with Memory Address", "Enabled", "External", "Not Socketed", "L3"},
                          {0x0360, "Unknown", "Disabled", "Unknown", "Not Socketed", "L1"},
                          {0x004F, "Write Through", "Disabled", "Other", "Socketed", "L8"}};
    for (const Case& c : cases) {
        const XmlObject record = Cache(CacheFields(0x0F, c.word));
        EXPECT_EQ(Value(record, "operationalMode"), c.mode) << c.word;
        EXPECT_EQ(Value(record, "enableBit"), c.enabled) << c.word;
        EXPECT_EQ(Value(record, "location"), c.location) << c.word;
        EXPECT_EQ(Value(record, "socketed"), c.socketed) << c.word;
        EXPECT_EQ(Value(record, "cacheLevel"), c.level) << c.word;
    }
}

TEST(CacheInformation, SizeWordsIncludingTheExtremes)
{
    // The top bit switches from 1 KB to 64 KB units. 1000 KB is still shown in kilobytes, but 1024
    // KB as megabytes. The megabyte figures match a division by 1000: 81E0h is 480 units of 64 KB,
    // 30720 KB, shown as 31MB, and 7FFFh is 32767 KB, shown as 33MB. Small results such as 1.5
    // keep one decimal place.
    const std::pair<uint16_t, const char*> cases[] = {{0x0000, "0.0KB"},  {0x0001, "1.0KB"}, {0x0100, "256KB"},
                                                      {0x03E8, "1000KB"}, {0x0400, "1.0MB"}, {0x0600, "1.5MB"},
                                                      {0x0800, "2MB"},    {0x8040, "4MB"},   {0x81E0, "31MB"},
                                                      {0x7FFF, "33MB"},   {0x8000, "0.0KB"}, {0xFFFF, "2097MB"}};
    for (const auto& [word, text] : cases) {
        // The formatter takes the low byte first and the high byte, which holds the unit bit,
        // second.
        EXPECT_EQ(FormatCacheSize(static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)), text) << word;
        EXPECT_EQ(Value(Cache(CacheFields(0x0F, 0x0180, word)), "maxCacheSize"), text) << word;
    }
    // A zero installed size means that no cache is fitted, whereas a zero maximum size is printed
    // as "0.0KB".
    const XmlObject none = Cache(CacheFields(0x0F, 0x0180, 0x0100, 0x0000));
    EXPECT_EQ(Value(none, "installedCacheSize"), "Not Installed");
    EXPECT_EQ(Value(none, "installedCacheSize", "raw"), "0");
    const XmlObject largest = Cache(CacheFields(0x0F, 0x0180, 0x0100, 0xFFFF));
    // FFFFh is 32767 units of 64 KB, so 2097088 KB. The raw number has to be wider than the 16-bit
    // word it comes from.
    EXPECT_EQ(Value(largest, "installedCacheSize", "raw"), "2097088");
}

TEST(CacheInformation, SramTypes)
{
    // The names of the set bits are joined with spaces from the lowest bit up: 48h is bits 3 and
    // 6. Bit 7 has no name but still brings a separator, which is why 88h ends in a space. That
    // space is part of the expected text.
    const std::pair<uint8_t, const char*> cases[] = {
        {0x20, "Synchronous"},
        {0x48, "Burst Asynchronous"},
        {0x88, "Burst "},
        {0x03, "Other Unknown"},
        {0x7F, "Other Unknown Non-Burst Burst Pipeline Burst Synchronous Asynchronous"},
        {0x00, ""},
        {0x80, ""}};
    for (const auto& [byte, text] : cases)
        EXPECT_EQ(FormatSramTypes(byte), text) << int{byte};
    // In a record, a byte that names no SRAM type is replaced by the usual fallback text. 80h
    // counts as such a byte although one bit is set.
    for (uint8_t blank : {0x00, 0x80}) {
        std::vector<uint8_t> f = CacheFields(0x0F, 0x0180);
        Put(f, 0x0B, blank);
        EXPECT_EQ(Value(Cache(f), "supportedSRAM"), "Not available") << int{blank};
    }
}

TEST(CacheInformation, LaterFieldsNeedLength13hAndCodesPastTheTables)
{
    EXPECT_EQ(LastOf(PropertyNames(Cache(CacheFields(0x0F, 0x0180)))), "currentSRAM");
    // Length 12h already holds three of the four later fields, but they appear only together, once
    // 13h is reached.
    EXPECT_EQ(LastOf(PropertyNames(Cache(CacheFields(0x12, 0x0180)))), "currentSRAM");
    std::vector<uint8_t> f = CacheFields(0x13, 0x0180);
    // Code 7 for error correction and code 9 for associativity lie one past the codes used above
    // and come out as undetermined. Type code 0 is different and gives "Not available". All three
    // keep their code in the raw attribute.
    Put(f, 0x10, 0x07);
    Put(f, 0x11, 0x00);
    Put(f, 0x12, 0x09);
    const XmlObject record = Cache(f);
    // The speed byte was not set by this test and reads as unknown instead of as 0 nanoseconds.
    EXPECT_EQ(Value(record, "cacheSpeed"), "Unknown");
    EXPECT_EQ(Value(record, "errorCorrectionType"), "Undetermined");
    EXPECT_EQ(Value(record, "errorCorrectionType", "raw"), "7");
    EXPECT_EQ(Value(record, "sysCacheType"), "Not available");
    EXPECT_EQ(Value(record, "sysCacheType", "raw"), "0");
    EXPECT_EQ(Value(record, "cacheAssociativity"), "Undetermined");
    EXPECT_EQ(Value(record, "cacheAssociativity", "raw"), "9");
}

}  // namespace
