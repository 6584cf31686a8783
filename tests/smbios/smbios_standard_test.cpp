// The BIOS, system, baseboard and chassis records.
#include <gtest/gtest.h>

#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Type 0 fields after the header: vendor, version, segment (2), date, ROM size,
// characteristics (8), extension bytes 1 and 2, then release numbers.
std::vector<uint8_t> Bios(uint8_t romSize, uint32_t characteristics, uint8_t ext1, uint8_t ext2)
{
    // These six bytes sit at offsets 4 to 9: two string numbers, the segment F000h low byte first,
    // the date's string number and the ROM size code.
    std::vector<uint8_t> f = {1, 2, 0x00, 0xF0, 3, romSize};
    // The characteristics go in low byte first at offsets 0x0A to 0x0D, so 0x1000 becomes 00 10 00
    // 00.
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<uint8_t>(characteristics >> (8 * i)));
    // The four zeros are the upper half of the eight characteristics bytes. They put ext1 at
    // offset 0x12 and ext2 at 0x13, and the structure comes out 0x18 bytes long.
    f.insert(f.end(), {0, 0, 0, 0, ext1, ext2, 1, 2, 0xFF, 0xFF});
    return Structure(0, 0, f, {"Vendor", "Ver 1.0  ", "01/02/2020"});
}

// Gives the nested characteristics element, or nullptr when the record has none or more than one,
// so a test can tell a missing group from a present one. The pointer leads into the record, which
// must therefore stay alive in a named variable while the group is used.
const XmlObject* Group(const XmlObject& record)
{
    const auto groups = record.ChildrenNamed("structure");
    return groups.size() == 1 ? groups[0] : nullptr;
}

TEST(BiosInformation, SizeCharacteristicsAndStrings)
{
    // Bit 7 of the characteristics (0x80) stands for PCI, bit 0 of the first extension byte for
    // ACPI and bit 2 of the second (0x04) for target distribution. These three must read Yes
    // below, while their neighbours stay clear.
    const XmlObject record = DecodeRecord(Bios(0x0F, 0x80, 0x01, 0x04));
    EXPECT_EQ(record.GetAttribute("name"), "biosInfo0000");
    // The list fixes the order of the properties as well as their names. The extension property
    // appears twice under one name, so Value would answer "<several>" for it, and the test goes
    // through Properties instead.
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"size", "characteristicBytes", "characteristicBytesExtension",
                                        "characteristicBytesExtension", "vendor", "biosVersion", "biosReleaseDate"}));
    // The size code counts 64K blocks less one: 0x0F gives (15 + 1) * 64 = 1024K.
    EXPECT_EQ(Value(record, "size"), "1024K Bytes");
    EXPECT_EQ(Value(record, "characteristicBytes"), "0x80h");
    const auto ext = Properties(record, "characteristicBytesExtension");
    EXPECT_EQ(ext[0]->GetAttribute("value"), "0001h");
    EXPECT_EQ(ext[0]->GetAttribute("caption"), "BIOS Characteristics Extension Byte 1");
    EXPECT_EQ(ext[1]->GetAttribute("value"), "0004h");
    // The two spaces that end the stored version string are gone from the value.
    EXPECT_EQ(Value(record, "biosVersion"), "Ver 1.0");
    const XmlObject* group = Group(record);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetAttribute("name"), "bioscharacteristics");
    EXPECT_EQ(PropertyNames(*group).size(), 39u);
    EXPECT_EQ(Value(*group, "pci_support"), "Yes");
    EXPECT_EQ(Value(*group, "isa_support"), "No");
    // Shadowing is worded as Allowed or Not Allowed where the support flags say Yes or No.
    EXPECT_EQ(Value(*group, "bios_shadowing"), "Not Allowed");
    EXPECT_EQ(Value(*group, "acpi_support"), "Yes");
    EXPECT_EQ(Value(*group, "target_distribution_support"), "Yes");
    EXPECT_EQ(Value(*group, "network_boot_support"), "No");
    // The same value must also be reachable by a path, which starts at the record's children and
    // not at the record itself.
    EXPECT_EQ(record.GetValue("structure[@name='bioscharacteristics']/property[@name='acpi_support']/@value"), "Yes");
}

TEST(BiosInformation, RomSizeCodes)
{
    // Both ends of the one-byte code: 0 is one block of 64K, and 0xFF is 256 blocks, 256 * 64 =
    // 16384K.
    EXPECT_EQ(Value(DecodeRecord(Bios(0x00, 0x80, 0, 0)), "size"), "64K Bytes");
    EXPECT_EQ(Value(DecodeRecord(Bios(0xFF, 0x80, 0, 0)), "size"), "16384K Bytes");
}

TEST(BiosInformation, CharacteristicsNotSupportedGiveOneProperty)
{
    // Bit 3 (0x08) says that characteristics are not supported. It must win over the shadowing bit
    // 0x1000 set beside it: the whole group gives way to one plain property on the record.
    const XmlObject record = DecodeRecord(Bios(0, 0x08 | 0x1000, 1, 0));
    EXPECT_EQ(Group(record), nullptr);
    EXPECT_EQ(Value(record, "bioscharacteristics"), "Not Supported");
}

TEST(BiosInformation, ExtensionBytePropertiesNeedVersion23ButTheBitsAlwaysShow)
{
    // Version 2.2 lies just below the limit. The two raw byte properties disappear, yet the ACPI
    // bit from the first extension byte still reaches the group.
    const XmlObject old = DecodeRecord(Bios(0, 0x1000, 1, 0), 2, 2);
    EXPECT_TRUE(Properties(old, "characteristicBytesExtension").empty());
    ASSERT_NE(Group(old), nullptr);
    EXPECT_EQ(Value(*Group(old), "acpi_support"), "Yes");
    EXPECT_EQ(Value(*Group(old), "bios_shadowing"), "Allowed");
    // From 2.3 on both properties appear even when the bytes are zero. Version 3.0 is in the list
    // because its minor number is below 3, so a check of the minor number alone would fail here.
    for (auto [major, minor] : {std::pair{2, 3}, std::pair{2, 8}, std::pair{3, 0}})
        EXPECT_EQ(Properties(DecodeRecord(Bios(0, 0, 0, 0), major, minor), "characteristicBytesExtension").size(), 2u);
}

TEST(BiosInformation, AStructureTooShortForTheExtensionBytesShowsThemClear)
{
    // Length 0x12: the extension bytes are not part of the structure.
    const std::vector<uint8_t> f = {1, 2, 0, 0xF0, 3, 0, 0x80, 0, 0, 0, 0, 0, 0, 0};
    // Fourteen field bytes and the header make 18, or 0x12, so the offset of the first extension
    // byte is already where the string set begins. The strings must still be found there, as the
    // vendor check shows.
    std::vector<uint8_t> bytes = Structure(0, 0, f, {"V", "1", "D"});
    const XmlObject record = DecodeRecord(bytes);
    ASSERT_NE(Group(record), nullptr);
    EXPECT_EQ(Value(*Group(record), "acpi_support"), "No");
    EXPECT_EQ(Value(record, "vendor"), "V");
}

// Type 1 fields: manufacturer .. serial, UUID (16), wake-up, SKU, family.
std::vector<uint8_t> System(uint8_t serial, std::vector<uint8_t> uuid, uint8_t wakeUp, bool full = true)
{
    // Without the full part the structure ends at offset 8, the 2.0 layout. With it, the 16 UUID
    // bytes start at 8, the wake-up type is at 0x18, and string numbers 5 and 6 for SKU and family
    // follow, for a length of 0x1B. A full record needs a uuid of exactly 16 bytes, or the later
    // fields move.
    std::vector<uint8_t> f = {1, 2, 3, serial};
    if (full) {
        for (uint8_t byte : uuid)
            f.push_back(byte);
        for (uint8_t byte : {wakeUp, uint8_t{5}, uint8_t{6}})
            f.push_back(byte);
    }
    // Strings 1 to 6 are the ordinary values. Strings 7 to 9 begin with a space, a tab and a dash,
    // and are there to be picked as serial numbers.
    return Structure(1, 0x0100, f, {"Maker", "Product", "1.0", "SN123", "SKU", "Family", " lead", "\tTab", "-dash"});
}

// The bytes count upwards so that any change of their order is visible in the printed text.
const std::vector<uint8_t> kUuid = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                    0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

TEST(SystemInformation, AVersion20RecordHasFourProperties)
{
    // The version given to the decoder is the default 3.0, so it is the structure's own length of
    // 8 that leaves out the UUID and what follows it.
    const XmlObject record = DecodeRecord(System(4, {}, 0, false));
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"manufacturer", "productName", "version", "serialNumber"}));
    EXPECT_EQ(record.GetAttribute("name"), "sysInfo0100");
    EXPECT_EQ(Value(record, "productName"), "Product");
    EXPECT_EQ(Value(record, "serialNumber"), "SN123");
}

TEST(SystemInformation, SerialNumbersNotBeginningWithALetterOrDigitAreNotShown)
{
    // Number 0 means no string, 200 is past the nine strings in the set, and 7, 8 and 9 start with
    // a space, a tab and a dash. All five must end in the same text.
    for (uint8_t serial : {uint8_t{0}, uint8_t{7}, uint8_t{8}, uint8_t{9}, uint8_t{200}})
        EXPECT_EQ(Value(DecodeRecord(System(serial, kUuid, 6)), "serialNumber"), "No Information Available")
            << int(serial);
}

TEST(SystemInformation, UuidByteOrderFollowsTheVersion)
{
    // From version 2.6 the first three UUID fields are stored low byte first and are turned round
    // for printing: 00010203 becomes 03020100, 0405 becomes 0504 and 0607 becomes 0706. The last
    // eight bytes keep their order. Version 2.5 prints all sixteen as stored.
    EXPECT_EQ(Value(DecodeRecord(System(4, kUuid, 6), 2, 6), "universalUniqueID"), "030201000504070608090A0B0C0D0E0F");
    EXPECT_EQ(Value(DecodeRecord(System(4, kUuid, 6), 3, 0), "universalUniqueID"), "030201000504070608090A0B0C0D0E0F");
    EXPECT_EQ(Value(DecodeRecord(System(4, kUuid, 6), 2, 5), "universalUniqueID"), "000102030405060708090A0B0C0D0E0F");
    EXPECT_EQ(Value(DecodeRecord(System(4, kUuid, 6), 2, 5), "universalUniqueID", "raw"), "0");
    std::vector<uint8_t> absent = kUuid;
    // Changing the first byte to 0xFF is enough for the UUID to count as not present. An all-zero
    // UUID, in contrast, is printed as 32 zeros.
    absent[0] = 0xFF;
    EXPECT_EQ(Value(DecodeRecord(System(4, absent, 6)), "universalUniqueID"), "UUID Not Present");
    EXPECT_EQ(Value(DecodeRecord(System(4, std::vector<uint8_t>(16, 0), 6)), "universalUniqueID"),
              std::string(32, '0'));
}

TEST(SystemInformation, WakeUpTypeAndVersionDependentStrings)
{
    EXPECT_EQ(Value(DecodeRecord(System(4, kUuid, 7)), "wakeType"), "PCI PME#");
    EXPECT_EQ(Value(DecodeRecord(System(4, kUuid, 5)), "wakeType"), "Remote LAN");
    // Wake-up type 9 has no name, so the wakeType property is left out altogether and the
    // properties after it keep their order.
    const XmlObject unknownWake = DecodeRecord(System(4, kUuid, 9));
    EXPECT_EQ(PropertyNames(unknownWake),
              (std::vector<std::string>{"manufacturer", "productName", "version", "serialNumber", "universalUniqueID",
                                        "skuNumber", "computerFamily"}));
    EXPECT_EQ(Value(unknownWake, "skuNumber"), "SKU");
    EXPECT_EQ(Value(unknownWake, "computerFamily"), "Family");
    // SKU and family need version 2.4. At 2.3 they are absent although their bytes and strings are
    // in the structure, so the length alone does not decide.
    const XmlObject v23 = DecodeRecord(System(4, kUuid, 6), 2, 3);
    EXPECT_EQ(Value(v23, "skuNumber"), "<absent>");
    EXPECT_EQ(Value(v23, "computerFamily"), "<absent>");
    EXPECT_EQ(Value(DecodeRecord(System(4, kUuid, 6), 2, 4), "skuNumber"), "SKU");
}

std::vector<uint8_t> Board(uint8_t boardType)
{
    // The first five fields and the location are string numbers 1 to 6. Between them 0x09 is the
    // feature flags byte, and 03 00 is the chassis handle 0003h, low byte first. The board type
    // lands at offset 0x0D, and the final 0 says that no contained handles follow.
    return Structure(2, 7, {1, 2, 3, 4, 5, 0x09, 6, 0x03, 0x00, boardType, 0}, {"M", "P", "V", "S", "A", "Loc"});
}

TEST(BaseBoardInformation, PropertiesAndBoardTypes)
{
    const XmlObject record = DecodeRecord(Board(0x0A));
    EXPECT_EQ(record.GetAttribute("name"), "BOARDINFO0007");
    EXPECT_EQ(PropertyNames(record), (std::vector<std::string>{"manufacturer", "product", "version", "serialNumber",
                                                               "assetTagNumber", "chassisLocation", "baseBoardType"}));
    EXPECT_EQ(Value(record, "product"), "P");
    EXPECT_EQ(Value(record, "chassisLocation"), "Loc");
    EXPECT_EQ(Value(record, "baseBoardType"), "Motherboard");
    EXPECT_EQ(Value(record, "baseBoardType", "raw"), "10");
    // Type 0 and a type past the last named one, 0x0D, give different texts. The raw attribute
    // keeps the number in decimal, so 0x0E can still be told as 14.
    EXPECT_EQ(Value(DecodeRecord(Board(0x00)), "baseBoardType"), "Not available");
    EXPECT_EQ(Value(DecodeRecord(Board(0x0D)), "baseBoardType"), "Interconnect Board");
    EXPECT_EQ(Value(DecodeRecord(Board(0x0E)), "baseBoardType"), "Undetermined");
    EXPECT_EQ(Value(DecodeRecord(Board(0x0E)), "baseBoardType", "raw"), "14");
}

std::vector<uint8_t> Chassis(uint8_t type)
{
    // The type is at offset 5, between the string numbers of manufacturer and version. The serial
    // string has white space at both ends and one space inside, to show which of it is removed.
    return Structure(3, 3, {1, type, 2, 3, 4, 3, 3, 3, 3}, {"M", "V", " \tSN 1\r\n ", "Tag  "});
}

TEST(SystemEnclosure, TypeDropsTheLockBitAndSerialIsTrimmed)
{
    // 0x83 is the lock bit 0x80 plus type 3. Both the caption and the raw number must come from
    // the low seven bits; in the same way 0xFF below gives 127.
    const XmlObject record = DecodeRecord(Chassis(0x83));
    EXPECT_EQ(record.GetAttribute("name"), "chassis0003");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"manufacturer", "type", "version", "serialNumber", "assetTagNumber"}));
    EXPECT_EQ(Value(record, "type"), "Desktop");
    EXPECT_EQ(Value(record, "type", "raw"), "3");
    EXPECT_EQ(Value(record, "serialNumber"), "SN 1");
    EXPECT_EQ(Value(record, "assetTagNumber"), "Tag");
    // 0x1D is a named type. 0x1E and 0x20 fall back to two different texts, so the two cannot be
    // merged into one default.
    EXPECT_EQ(Value(DecodeRecord(Chassis(0x1E)), "type"), "Not available");
    EXPECT_EQ(Value(DecodeRecord(Chassis(0x1D)), "type"), "Blade Enclosure");
    EXPECT_EQ(Value(DecodeRecord(Chassis(0x20)), "type"), "Undetermined");
    EXPECT_EQ(Value(DecodeRecord(Chassis(0xFF)), "type", "raw"), "127");
}

TEST(SystemIdentityQueries, FindProductNameBoardProductAndAcpiByPath)
{
    std::vector<uint8_t> table = Bios(0, 0x80, 0x01, 0);
    // The structures are joined without padding, because the walker expects the next header right
    // after the two zero bytes that end a string set.
    for (const auto& part : {System(4, kUuid, 6), Board(0x0A)})
        table.insert(table.end(), part.begin(), part.end());
    const XmlObject root = Decode(table);
    // The @#name form finds a record by its name without the handle digits: 'sysInfo' matches
    // sysInfo0100, so a caller need not know the handle.
    EXPECT_EQ(root.GetValue("structure[@#name='sysInfo']/property[@name='productName']/@value"), "Product");
    EXPECT_EQ(root.GetValue("structure[@#name='BOARDINFO']/property[@name='product']/@value"), "P");
    // The nested element has a fixed name and is matched with plain @name, while its record is
    // found by type number.
    EXPECT_EQ(root.GetValue(
                  "structure[@type='0']/structure[@name='bioscharacteristics']/property[@name='acpi_support']/@value"),
              "Yes");
}

}  // namespace
