// Physical memory array, memory device and mapped-address records.
#include <gtest/gtest.h>

#include "smbios_test_util.h"
#include "support/elements.h"

using namespace smbiostest;

namespace {

// Builds a type 16 record and decodes it. The offsets given to Put count from the start of the
// structure, so the first field after the four-byte header is at 04h. The capacity is in
// kilobytes.
XmlObject MemoryArray(uint8_t location, uint32_t capacity)
{
    std::vector<uint8_t> f = Fields(0x0F);
    Put(f, 0x04, location);
    Put(f, 0x05, 0x03);
    Put(f, 0x06, 0x06);
    Put(f, 0x07, capacity, 4);
    Put(f, 0x0B, 0xFFFE, 2);
    Put(f, 0x0D, 4, 2);
    return DecodeRecord(Structure(16, 0x2D, f));
}

TEST(PhysicalMemoryArray, FieldsInOrder)
{
    // 02000000h is 33554432 KB, and divided by 1048576 KB per GB that is 32 GB.
    const XmlObject record = MemoryArray(0x03, 0x02000000);
    EXPECT_EQ(record.GetAttribute("name"), "memArray002D");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"location", "use", "memoryErrorCorrection", "maxCapacity",
                                        "memoryErrorInfoHandle", "numberOfMemoryDevices"}));
    EXPECT_EQ(Value(record, "location"), "System Board or motherboard");
    EXPECT_EQ(Value(record, "location", "raw"), "3");
    EXPECT_EQ(Value(record, "use"), "System Memory");
    EXPECT_EQ(Value(record, "memoryErrorCorrection"), "Multi-bit ECC");
    EXPECT_EQ(Value(record, "maxCapacity"), "32 GB");
    EXPECT_EQ(Value(record, "maxCapacity", "raw"), "33554432");
    // FFFEh says that no error information is provided, yet the handle is shown as stored.
    EXPECT_EQ(Value(record, "memoryErrorInfoHandle"), "FFFEh");
    EXPECT_EQ(Value(record, "numberOfMemoryDevices"), "4");
}

TEST(PhysicalMemoryArray, LocationsAndCapacities)
{
    // The named codes have a gap between 0Ah and A0h. Codes inside the gap, and zero, give "Not
    // available", while codes above A3h, the last named one, give "Undetermined". Both edges of
    // the gap are tested, so a lookup that is off by one fails here.
    const std::tuple<uint8_t, const char*, const char*> locations[] = {{0xA0, "PC-98/C20 add-on card", "160"},
                                                                       {0xA3, "PC-98/Local Bus add-on card", "163"},
                                                                       {0x0A, "NuBus", "10"},
                                                                       {0x0B, "Not available", "11"},
                                                                       {0x9F, "Not available", "159"},
                                                                       {0xA4, "Undetermined", "164"},
                                                                       {0x00, "Not available", "0"},
                                                                       {0xFF, "Undetermined", "255"}};
    for (const auto& [code, text, raw] : locations) {
        const XmlObject record = MemoryArray(code, 0);
        EXPECT_EQ(Value(record, "location"), text) << int{code};
        EXPECT_EQ(Value(record, "location", "raw"), raw) << int{code};
    }
    // The value is shown in the largest unit that fits and is cut, not rounded: 180000h is 1572864
    // KB, or 1.5 GB, and shows as 1 GB. 3FFh stays in KB because it is one short of a megabyte.
    // 80000000h is a marker for an unknown capacity and not 2048 GB, so its raw text is not a
    // number either.
    const std::tuple<uint32_t, const char*, const char*> capacities[] = {{0x00000200, "512 KB", "512"},
                                                                         {0x00100000, "1 GB", "1048576"},
                                                                         {0x00180000, "1 GB", "1572864"},
                                                                         {0x00000600, "1 MB", "1536"},
                                                                         {0x00000000, "0 KB", "0"},
                                                                         {0x000003FF, "1023 KB", "1023"},
                                                                         {0xFFFFFFFF, "4095 GB", "4294967295"},
                                                                         {0x80000000, "Unknown", "Not available"}};
    for (const auto& [capacity, text, raw] : capacities) {
        const XmlObject record = MemoryArray(3, capacity);
        EXPECT_EQ(Value(record, "maxCapacity"), text) << capacity;
        EXPECT_EQ(Value(record, "maxCapacity", "raw"), raw) << capacity;
    }
}

// Builds the type 17 fields up to the type detail, which ends at 15h, so the length must be at
// least 15h. Longer lengths add room that the caller may fill.
std::vector<uint8_t> DeviceFields(std::size_t length, uint16_t size)
{
    std::vector<uint8_t> f = Fields(length);
    Put(f, 0x04, 0x1000, 2);
    Put(f, 0x06, 0xFFFE, 2);
    Put(f, 0x08, 72, 2);
    // A width of FFFFh means unknown.
    Put(f, 0x0A, 0xFFFF, 2);
    Put(f, 0x0C, size, 2);
    Put(f, 0x0E, 0x09);
    Put(f, 0x10, 1);
    // String number zero means that no string is given.
    Put(f, 0x11, 0);
    Put(f, 0x12, 0x18);
    Put(f, 0x13, 0x2080, 2);
    return f;
}

// The second string has trailing blanks and the fourth is nothing but blanks, to show that text is
// trimmed and that a blank string counts as missing.
XmlObject Device(const std::vector<uint8_t>& f)
{
    return DecodeRecord(Structure(17, 0x2F, f, {"DIMM A1", "Micron   ", "SN", "   ", "PN"}));
}

// Fills a type 17 record of 28h bytes, the length at which the configured voltage, a word at 26h,
// just fits.
std::vector<uint8_t> FullDeviceFields(uint16_t size)
{
    std::vector<uint8_t> f = DeviceFields(0x28, size);
    Put(f, 0x15, 1600, 2);
    Put(f, 0x17, 2);
    Put(f, 0x18, 3);
    Put(f, 0x19, 4);
    Put(f, 0x1A, 9);  // past the last string
    Put(f, 0x1B, 0x02);
    // Reported just when the size word is 7FFFh, which sends the reader to this field. The unit is
    // megabytes.
    Put(f, 0x1C, 65536, 4);
    // A zero clock speed or voltage means unknown, and the raw attribute still shows 0.
    Put(f, 0x20, 0, 2);
    Put(f, 0x22, 1500, 2);
    Put(f, 0x24, 0, 2);
    Put(f, 0x26, 1200, 2);
    return f;
}

TEST(MemoryDevice, RecordAttributesAndEveryField)
{
    // 7FFFh is chosen so that the extended size appears as well, since other size words leave it
    // out.
    const XmlObject record = Device(FullDeviceFields(0x7FFF));
    std::vector<std::string> attributes;
    for (auto it = record.AttributesBegin(); it != record.AttributesEnd(); ++it)
        attributes.emplace_back(it->GetName());
    // The array handle is an attribute of the record, so it is missing from the property table
    // below.
    EXPECT_EQ(attributes, (std::vector<std::string>{"refnum", "name", "type", "caption", "handle", "arrayHandle"}));
    EXPECT_EQ(record.GetAttribute("name"), "MEMDEVICE002F");
    EXPECT_EQ(record.GetAttribute("arrayHandle"), "1000h");
    // Each row holds the property name, its text and its raw attribute. The rows are in the order
    // in which the record must list them. The type detail 2080h shows in decimal as 8320.
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"memoryErrorInfoHandle", "FFFEh", "Not available"},
        {"totalWidth", "72", "72"},
        {"dataWidth", "Unknown", "65535"},
        {"size", "32767 Mbytes", "7FFFh"},
        {"formFactor", "DIMM", "9"},
        {"deviceSet", "0", "Not available"},
        {"deviceLocator", "DIMM A1", "Not available"},
        {"bankLocator", "Unknown", "Not available"},
        {"memoryType", "DDR3", "24"},
        {"typeDetail", "8320", "Not available"},
        {"speed", "1600 MHz", "1600"},
        {"manufacturer", "Micron", "Not available"},
        {"serialNumber", "SN", "Not available"},
        {"assetTagNumber", "Not available", "Not available"},
        {"partNumber", "Not available", "Not available"},
        {"attributes", "02h", "2"},
        {"extendedSize", "65536 Mbytes", "65536"},
        {"cfgMemClockSpeed", "Unknown", "0"},
        {"minimumVoltage", "1500 mV", "1500"},
        {"maximumVoltage", "Unknown", "0"},
        {"cfgVoltage", "1200 mV", "1200"}};
    std::vector<std::string> names;
    for (const auto& [name, value, raw] : expected) {
        names.push_back(name);
        EXPECT_EQ(Value(record, name), value) << name;
        EXPECT_EQ(Value(record, name, "raw"), raw) << name;
    }
    // The names were gathered from the table, so this one check covers the order and also fails on
    // a missing or surplus property.
    EXPECT_EQ(PropertyNames(record), names);
}

TEST(MemoryDevice, SizeWords)
{
    // Bit 15 of the size word selects kilobytes and the lower 15 bits are the number: 8200h has
    // the bit set and 200h below it, hence 512 Kilobytes. Zero and FFFFh have meanings of their
    // own that go before this rule, while FFFEh is still an ordinary 7FFEh, or 32766 Kilobytes.
    const std::tuple<uint16_t, const char*, const char*> cases[] = {
        {0x0400, "1024 Mbytes", "0400h"},    {0x8200, "512 Kilobytes", "8200h"}, {0x0000, "Not Installed", "0000h"},
        {0xFFFF, "Unknown", "FFFFh"},        {0x7FFF, "32767 Mbytes", "7FFFh"},  {0x8000, "0 Kilobytes", "8000h"},
        {0xFFFE, "32766 Kilobytes", "FFFEh"}};
    for (const auto& [word, text, raw] : cases) {
        const XmlObject record = Device(FullDeviceFields(word));
        EXPECT_EQ(Value(record, "size"), text) << word;
        EXPECT_EQ(Value(record, "size", "raw"), raw) << word;
        EXPECT_EQ(Properties(record, "extendedSize").size(), word == 0x7FFF ? 1u : 0u) << word;
    }
}

TEST(MemoryDevice, LengthDecidesTheGroups)
{
    // Fields come in groups that appear once the structure is long enough to hold them. The clock
    // speed is a word at 20h and needs a length of 22h, so 20h still ends with the part number.
    // 27h is one byte short of the voltages, and 28h brings them in.
    const std::pair<std::size_t, const char*> cases[] = {{0x15, "typeDetail"},       {0x1B, "partNumber"},
                                                         {0x20, "partNumber"},       {0x22, "cfgMemClockSpeed"},
                                                         {0x27, "cfgMemClockSpeed"}, {0x28, "cfgVoltage"}};
    for (const auto& [length, last] : cases)
        EXPECT_EQ(LastOf(PropertyNames(Device(DeviceFields(length, 0x0400)))), last) << length;
}

TEST(MemoryDevice, TypesAndWidths)
{
    // 19h is a gap between named types and gives "Not available", while 1Bh lies past DDR4, the
    // last named type, and gives "Undetermined".
    const std::tuple<uint8_t, const char*, const char*> types[] = {
        {0x18, "DDR3", "24"},          {0x1A, "DDR4", "26"},         {0x14, "DDR2-FBD", "20"},
        {0x19, "Not available", "25"}, {0x1B, "Undetermined", "27"}, {0x00, "Not available", "0"}};
    for (const auto& [code, text, raw] : types) {
        std::vector<uint8_t> f = DeviceFields(0x15, 0x0400);
        Put(f, 0x12, code);
        EXPECT_EQ(Value(Device(f), "memoryType"), text) << int{code};
        EXPECT_EQ(Value(Device(f), "memoryType", "raw"), raw) << int{code};
    }
    std::vector<uint8_t> f = DeviceFields(0x15, 0x0400);
    Put(f, 0x08, 0xFFFF, 2);
    // A zero width is an ordinary number here, unlike FFFFh.
    Put(f, 0x0A, 0, 2);
    // One past the last named form factor.
    Put(f, 0x0E, 0x10);
    const XmlObject record = Device(f);
    EXPECT_EQ(Value(record, "totalWidth"), "Unknown");
    EXPECT_EQ(Value(record, "totalWidth", "raw"), "65535");
    EXPECT_EQ(Value(record, "dataWidth"), "0");
    EXPECT_EQ(Value(record, "formFactor"), "Undetermined");
    EXPECT_EQ(Value(record, "formFactor", "raw"), "16");
}

std::vector<uint8_t> ArrayMappingFields(std::size_t length, uint32_t start, uint32_t end)
{
    std::vector<uint8_t> f = Fields(length);
    Put(f, 0x04, start, 4);
    Put(f, 0x08, end, 4);
    Put(f, 0x0C, 0x002D, 2);
    Put(f, 0x0E, 0);
    // The extended addresses are two quad words at 0Fh and 17h, which end at 1Fh, so a shorter
    // structure has no room for them. They span 4 GB up to 18 GB less one byte, a range of 14 GB.
    if (length >= 0x1F) {
        Put(f, 0x0F, 0x0000000100000000ull, 8);
        Put(f, 0x17, 0x000000047FFFFFFFull, 8);
    }
    return f;
}

TEST(MemoryArrayMappedAddress, RangesAndExtendedAddresses)
{
    struct Case {
        std::size_t length;
        uint32_t start;
        uint32_t end;
        const char* range;
        bool extended;
    };
    // The 32-bit addresses count kilobytes and the end is inclusive: 00FFFFFFh - 0 + 1 is 16777216
    // KB, or 16 GB. A start of FFFFFFFFh switches to the extended addresses, but only when the
    // length has them, so the same start at length 0Fh yields a range of 1 KB, shown as 0.000001.
    // An end of FFFFFFFFh alone does not switch.
    const Case cases[] = {
        {0x0F, 0x00000000, 0x00FFFFFF, "16.000000", false}, {0x0F, 0x00000000, 0x003FFFFF, "4.000000", false},
        {0x1F, 0xFFFFFFFF, 0xFFFFFFFF, "14.000000", true},  {0x0F, 0xFFFFFFFF, 0xFFFFFFFF, "0.000001", false},
        {0x1F, 0x00001000, 0x00001000, "0.000001", false},  {0x1F, 0x00000000, 0xFFFFFFFF, "0.000000", false}};
    for (const Case& c : cases) {
        const XmlObject record = DecodeRecord(Structure(19, 0x2E, ArrayMappingFields(c.length, c.start, c.end)));
        EXPECT_EQ(Value(record, "memoryRange"), std::string(c.range) + " Gbytes") << c.range;
        EXPECT_EQ(Value(record, "memoryRange", "raw"), c.range);
        EXPECT_EQ(Value(record, "extendedStartAddress"), c.extended ? "0000000100000000" : "<absent>") << c.range;
        EXPECT_EQ(Value(record, "extendedEndAddress"), c.extended ? "000000047FFFFFFF" : "<absent>") << c.range;
    }
    const XmlObject record = DecodeRecord(Structure(19, 0x2E, ArrayMappingFields(0x0F, 0, 0x00FFFFFF)));
    EXPECT_EQ(record.GetAttribute("name"), "MemArrayMapAddr002E");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"StartAddr", "EndAddr", "MemArrayHandle", "PartitionWidth", "memoryRange"}));
    EXPECT_EQ(Value(record, "StartAddr"), "00000000h");
    EXPECT_EQ(Value(record, "EndAddr"), "00FFFFFFh");
    EXPECT_EQ(Value(record, "MemArrayHandle"), "002Dh");
    EXPECT_EQ(Value(record, "PartitionWidth"), "0");
    EXPECT_EQ(Value(record, "PartitionWidth", "description"),
              "Identifies the number of Memory Devices that form a single row of memory for the address partition "
              "defined by this structure.");
}

TEST(MemoryDeviceMappedAddress, SevenFieldsTheLastThreeDescribed)
{
    // The fields end with the byte at 12h, which makes the length 13h.
    std::vector<uint8_t> f = Fields(0x13);
    Put(f, 0x04, 0x00100000, 4);
    Put(f, 0x08, 0x001FFFFF, 4);
    Put(f, 0x0C, 0x002F, 2);
    Put(f, 0x0E, 0x002E, 2);
    Put(f, 0x10, 1);
    // FFh gets no special text and shows as 255.
    Put(f, 0x11, 0xFF);
    Put(f, 0x12, 2);
    const XmlObject record = DecodeRecord(Structure(20, 0x30, f));
    EXPECT_EQ(record.GetAttribute("name"), "MemDeviceMapAddr0030");
    // The flag tells whether the property must carry a description attribute.
    const std::tuple<const char*, const char*, bool> expected[] = {
        {"StartAddr", "00100000h", false},  {"EndAddr", "001FFFFFh", false},     {"MemDeviceHandle", "002Fh", false},
        {"MemArrayHandle", "002Eh", false}, {"PartitionRowPosition", "1", true}, {"InterleavePosition", "255", true},
        {"InterleaveDataDepth", "2", true}};
    std::vector<std::string> names;
    for (const auto& [name, value, described] : expected) {
        names.push_back(name);
        EXPECT_EQ(Value(record, name), value) << name;
        EXPECT_EQ(Value(record, name, "description") != "<no attribute>", described) << name;
        EXPECT_EQ(Value(record, name, "raw"), "Not available") << name;
    }
    EXPECT_EQ(PropertyNames(record), names);
}

}  // namespace
