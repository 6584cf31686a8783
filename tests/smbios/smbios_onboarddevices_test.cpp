// On-board devices, configuration options and group associations.
#include <gtest/gtest.h>

#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Checks how variable-length lists inside a structure become repeated properties, for types 10, 12
// and 14. In types 10 and 14 the structure length gives the number of entries and an incomplete
// last entry is dropped, while in type 12 a count byte decides. Repeated entries share one
// property name, so the tests compare whole lists of names and values in order. Device codes
// without a name also add error elements to the root, ahead of the record.
TEST(OnBoardDevices, EachDeviceGivesItsTypeWithStatusAndItsDescription)
{
    // Each device is a type byte and a string number. The top bit of the type byte is the status:
    // 83h is enabled with code 3, Video, and 05h is disabled with code 5, Ethernet. Code 0 has an
    // empty name, which leaves "Enabled, " with nothing after the comma. String number 0 means no
    // description.
    const XmlObject root = Decode(Structure(10, 0x0A, {0x83, 1, 0x80, 2, 0x05, 0}, {"VGA", "Spare"}));
    EXPECT_EQ(RootChildren(root), std::vector<std::string>{"onboardDevicesInfo000A"});
    ASSERT_FALSE(Records(root).empty());
    // The reference points into root, so root has to outlive it.
    const XmlObject& record = *Records(root)[0];
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"deviceType", "deviceDescription", "deviceType", "deviceDescription",
                                        "deviceType", "deviceDescription"}));
    EXPECT_EQ(PropertyValues(record, "deviceType"),
              (std::vector<std::string>{"Enabled, Video", "Enabled, ", "Disabled, Ethernet"}));
    // The raw value is the whole byte with the status bit included: 83h gives 131, not 3.
    EXPECT_EQ(PropertyValues(record, "deviceType", "raw"), (std::vector<std::string>{"131", "128", "5"}));
    EXPECT_EQ(PropertyValues(record, "deviceDescription"), (std::vector<std::string>{"VGA", "Spare", "Not available"}));
}

TEST(OnBoardDevices, ATypeCodeThePartDoesNotNameIsReportedBeforeTheRecord)
{
    // The status bit is removed before the code is reported, so 89h appears as 09h in the error
    // and in the property text. Each such device gives its own error, and the record still lists
    // both devices.
    const XmlObject root = Decode(Structure(10, 0x0B, {0x0A, 1, 0x89, 1}, {"SATA"}));
    EXPECT_EQ(RootChildren(root),
              (std::vector<std::string>{"error:record type: 10, device type: 0ah",
                                        "error:record type: 10, device type: 09h", "onboardDevicesInfo000B"}));
    const std::vector<const XmlObject*> errors = root.ChildrenNamed("error");
    EXPECT_EQ(errors[0]->GetAttribute("caption"), "Invalid SMBIOS record");
    EXPECT_EQ(errors[0]->GetText(), "record type: 10, device type: 0ah");
    EXPECT_EQ(errors[1]->GetText(), "record type: 10, device type: 09h");
    ASSERT_FALSE(Records(root).empty());
    EXPECT_EQ(PropertyValues(*Records(root)[0], "deviceType"),
              (std::vector<std::string>{"Disabled, invalid (0ah)", "Enabled, invalid (09h)"}));
    EXPECT_EQ(PropertyValues(*Records(root)[0], "deviceType", "raw"), (std::vector<std::string>{"10", "137"}));
}

TEST(OnBoardDevices, TheLengthGivesTheDeviceCountAndAHalfDeviceIsNotShown)
{
    // Length 5 holds no whole device, length 9 two of them and one byte more.
    EXPECT_TRUE(PropertyNames(DecodeRecord(Structure(10, 1, {0x83}))).empty());
    // Five field bytes make a length of 9, and (9 - 4) / 2 gives two devices. The trailing 86h has
    // no description byte and is dropped.
    EXPECT_EQ(Properties(DecodeRecord(Structure(10, 1, {0x83, 0, 0x85, 0, 0x86})), "deviceType").size(), 2u);
}

TEST(SystemConfigurationOptions, OneSameNamedPropertyPerCountedString)
{
    // The count byte alone sets the number of properties. Strings beyond it are ignored, and
    // counted strings that do not exist still give one "Not available" each, up to the 255 a byte
    // can claim.
    const struct Case {
        const char* what;
        uint8_t count;
        std::vector<std::string> strings;
        std::vector<std::string> values;
    } cases[] = {
        {"count as strings", 3, {"Jumper 1", "Jumper 2", "Jumper 3"}, {"Jumper 1", "Jumper 2", "Jumper 3"}},
        {"count 0", 0, {"ignored"}, {}},
        {"count past the strings", 3, {"only"}, {"only", "Not available", "Not available"}},
        {"count 255 without strings", 255, {}, std::vector<std::string>(255, "Not available")},
    };
    for (const Case& c : cases) {
        const XmlObject record = DecodeRecord(Structure(12, 0x0C, {c.count}, c.strings));
        EXPECT_EQ(record.GetAttribute("name"), "sysConfigOptions000C") << c.what;
        EXPECT_EQ(PropertyValues(record, "sysConfigOptionStrings"), c.values) << c.what;
    }
}

TEST(GroupAssociations, NameAndItemsByLength)
{
    // After the name's string number come items of three bytes: a type byte and a handle word, low
    // byte first. The length is 11, so (11 - 5) / 3 gives two items, and 02 01 reads 0102h.
    const XmlObject record =
        DecodeRecord(Structure(14, 0x0E, {1, 0x11, 0x02, 0x01, 0x07, 0x34, 0x12}, {"Firmware Version Info"}));
    EXPECT_EQ(record.GetAttribute("name"), "groupAssociations000E");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"associationGroupName", "associatedItemType", "associatedItemHandle",
                                        "associatedItemType", "associatedItemHandle"}));
    EXPECT_EQ(Value(record, "associationGroupName"), "Firmware Version Info");
    // The type is a single byte but is printed with four hex digits, as the handles are.
    EXPECT_EQ(PropertyValues(record, "associatedItemType"), (std::vector<std::string>{"0011h", "0007h"}));
    EXPECT_EQ(PropertyValues(record, "associatedItemHandle"), (std::vector<std::string>{"0102h", "1234h"}));
    // Length 7 holds no whole item; length 9 one item and a byte.
    EXPECT_EQ(PropertyNames(DecodeRecord(Structure(14, 1, {0, 1, 2}))),
              std::vector<std::string>{"associationGroupName"});
    // Six field bytes hold the name, one item of three bytes and two more bytes, which are too few
    // for a second item.
    EXPECT_EQ(Properties(DecodeRecord(Structure(14, 1, {0, 1, 2, 3, 4, 5})), "associatedItemType").size(), 1u);
}

}  // namespace
