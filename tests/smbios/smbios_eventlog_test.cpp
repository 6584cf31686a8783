// System event log and built-in pointing device records.
#include <gtest/gtest.h>

#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Type 15: area length, header and data offsets, access method, status, change token,
// method address, header format, then x descriptors of y bytes.
std::vector<uint8_t> EventLog(uint8_t count, uint8_t stride, const std::vector<uint8_t>& descriptors)
{
    // These 19 bytes follow the 4 of the header, so count lies at 15h, stride at 16h and the
    // descriptors start at 17h. Wider values are stored low byte first: 32 00 reads as 0032h.
    std::vector<uint8_t> f = {0x32, 0x00, 0x00, 0x00, 0x10, 0x00, 0x03, 0x01,  0x02,  0x00,
                              0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x01, count, stride};
    // The descriptor bytes go in as given, without a check against count times stride, so a test
    // can build a record whose counts and contents disagree.
    for (uint8_t byte : descriptors)
        f.push_back(byte);
    return Structure(15, 0x2E, f);
}

TEST(SystemEventLog, FixedFieldsInHexAndDescriptorsInOrder)
{
    // Two descriptors of two bytes each: type 01h with format 00h, then type FFh with format 03h.
    // Each gives a logType and a logDataFormatType, so both names occur twice in the list below.
    const XmlObject record = DecodeRecord(EventLog(2, 2, {0x01, 0x00, 0xFF, 0x03}));
    EXPECT_EQ(record.GetAttribute("name"), "systemEventLog002E");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"logAreaLength", "logHdrStartOffset", "logDataStartOffset", "logAccessMethod",
                                        "logStatus", "logChangeToken", "logAccessMethodAddr", "logHdrFormat", "logType",
                                        "logDataFormatType", "logType", "logDataFormatType"}));
    EXPECT_EQ(Value(record, "logAreaLength"), "0032h");
    EXPECT_EQ(Value(record, "logDataStartOffset"), "0010h");
    // The access method is a single byte in the record, yet it is shown with four digits like the
    // 16-bit fields.
    EXPECT_EQ(Value(record, "logAccessMethod"), "0003h");
    EXPECT_EQ(Value(record, "logChangeToken"), "00000002h");
    EXPECT_EQ(Value(record, "logAccessMethodAddr"), "000000F0h");
    EXPECT_EQ(Value(record, "logHdrFormat"), "0001h");
    EXPECT_EQ(PropertyValues(record, "logType", "value"),
              (std::vector<std::string>{"Single-bit ECC Memory Error", "End of Log"}));
    EXPECT_EQ(PropertyValues(record, "logType", "raw"), (std::vector<std::string>{"1", "255"}));
    EXPECT_EQ(PropertyValues(record, "logDataFormatType", "value"), (std::vector<std::string>{"0000h", "0003h"}));
}

TEST(SystemEventLog, DescriptorCountsStridesAndLengths)
{
    // The 2.0 form ends at 14h, before the count byte at 15h, so it shows no descriptors. With
    // count 200 and five bytes, two pairs fit and the lone 16h is dropped, because a descriptor
    // needs both its type and its format byte. With stride 0 each step reads the same pair at 17h
    // again.
    const struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> raws;
    } cases[] = {
        {"the 2.0 form of length 14h", Structure(15, 1, std::vector<uint8_t>(16, 0x01)), {}},
        {"count 0", EventLog(0, 2, {0x08, 0x00}), {}},
        {"stride 0 repeats the first", EventLog(3, 0, {0x08, 0x00}), {"8", "8", "8"}},
        {"stride 3 skips a byte", EventLog(2, 3, {0x08, 0x00, 0x99, 0x0A, 0x00, 0x99}), {"8", "10"}},
        {"a count past the record shows what it holds", EventLog(200, 2, {0x08, 0x00, 0x0A, 0x00, 0x16}), {"8", "10"}},
        {"a descriptor cut by the record's end", EventLog(1, 2, {0x08}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PropertyValues(DecodeRecord(c.bytes), "logType", "raw"), c.raws) << c.what;
}

TEST(SystemEventLog, LogTypeTexts)
{
    // The values sit at the edges of the ranges: 17h is the last named type here, 18h to 7Fh are
    // unused, and 80h to FEh belong to the OEM. FFh, the end of the log, is covered by the test of
    // the fixed fields.
    const std::pair<uint8_t, const char*> types[] = {
        {0x00, "Not available"},
        {0x0F, "Not available"},
        {0x08, "POST Error"},
        {0x17, "System Boot"},
        {0x18, "Unused Type"},
        {0x20, "Unused Type"},
        {0x7F, "Unused Type"},
        {0x80, "OEM Type"},
        {0x90, "OEM Type"},
        {0xFE, "OEM Type"},
        {0x10, "System Limit Exceeded, e.g. Voltage or Temperature"},
    };
    for (auto [type, text] : types) {
        const XmlObject record = DecodeRecord(EventLog(1, 2, {type, 0}));
        // The braces turn the byte into an int, so that a failure prints a number and not a
        // character.
        EXPECT_EQ(Value(record, "logType"), text) << int{type};
        EXPECT_EQ(Value(record, "logType", "raw"), std::to_string(type));
    }
}

TEST(BuiltInPointingDevice, TypeInterfaceAndButtons)
{
    // Interface codes come in two runs, and 09h and A3h lie just past the end of each, so both
    // have to read "Undetermined". A code of 0 gives "Not available" instead.
    const struct Case {
        uint8_t type, interface;
        const char* typeText;
        const char* interfaceText;
    } cases[] = {
        {0x05, 0x04, "Track Point", "PS/2"},
        {0x09, 0xA2, "Optical Sensor", "USB"},
        {0x0A, 0xA0, "Undetermined", "Bus Mouse DB-9"},
        {0x00, 0x00, "Not available", "Not available"},
        {0x07, 0x09, "Touch Pad", "Undetermined"},
        {0x07, 0xA3, "Touch Pad", "Undetermined"},
        {0x07, 0x08, "Touch Pad", "ADB (Apple Desktop Bus)"},
    };
    for (const Case& c : cases) {
        const XmlObject record = DecodeRecord(Structure(21, 0x32, {c.type, c.interface, 3}));
        EXPECT_EQ(record.GetAttribute("name"), "builtInPointingDevice0032");
        EXPECT_EQ(Value(record, "pointingDeviceType"), c.typeText) << int{c.type};
        // The raw attribute keeps the code in decimal even where the text is "Undetermined": type
        // 0Ah still shows 10.
        EXPECT_EQ(Value(record, "pointingDeviceType", "raw"), std::to_string(c.type));
        EXPECT_EQ(Value(record, "pointingDeviceInterfaceType"), c.interfaceText) << int{c.interface};
        EXPECT_EQ(Value(record, "pointingDeviceInterfaceType", "raw"), std::to_string(c.interface));
        EXPECT_EQ(Value(record, "pointingDeviceButtons"), "0003h");
    }
}

}  // namespace
