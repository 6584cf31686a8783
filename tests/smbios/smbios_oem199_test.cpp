// The maker's records 199 to 208, built field by field from their layouts.
#include <gtest/gtest.h>

#include "smbios_record_builder.h"
#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Tests the decoding of record types 199 to 208 by building raw records and comparing the
// properties that come out. Patches, Spd and RomDisks lay out the bytes of records that repeat a
// group; the other tests chain a RecordBuilder in place. The bytes go through DecodeRecord where
// one decoded record is wanted, or through Decode and Records where nothing should come out. Edge
// lengths and odd values sit in PropertyCase entries, which ExpectPropertyValues checks against a
// list of values, an empty list standing for an absent property. Lengths include the four header
// bytes, so fields start at offset 4.
RecordBuilder Patches(std::size_t length)
{
    RecordBuilder r(199, 0x0C7, length);
    // Writes an entry only where all twelve bytes fit. Length 40 takes entries at 4, 16 and 28, as
    // 28 + 12 = 40; length 14 takes none, as 4 + 12 = 16. The id contains the offset, so the
    // entries can be told apart in the output.
    for (std::size_t at = 4; at + 12 <= length; at += 12)
        r.Dword("patch id", at, 0x100 + static_cast<uint32_t>(at))
            .Dword("patch date", at + 4, 0x20140101)
            .Dword("patch cpuid", at + 8, 0x000306F2);
    return r;
}

// The patch count and the patches shown are checked apart because they can differ: a cut-off entry
// is counted but gives no group.
TEST(CpuMicrocodePatches, CountFromTheLengthAndOneGroupPerPatch)
{
    const XmlObject record = DecodeRecord(Patches(40));
    // The name ends in the handle as four hex digits, here 0C7h as 00C7. The other record names in
    // these tests end the same way.
    EXPECT_EQ(record.GetAttribute("name"), "CPUMicrocodePatchSupport00C7");
    EXPECT_EQ(Value(record, "NumberOfPatches"), "3");
    EXPECT_EQ(PropertyValues(record, "PatchID"), (std::vector<std::string>{"00000104h", "00000110h", "0000011Ch"}));
    EXPECT_EQ(PropertyValues(record, "PatchCPUID").size(), 3u);
    // Comparing the first four names pins the order: the count comes once, ahead of the first
    // group, and a group runs id, date, CPUID.
    const std::vector<std::string> names = PropertyNames(record);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"NumberOfPatches", "PatchID", "PatchDate", "PatchCPUID"}));
    // Length 14 appears twice on purpose. Ten bytes follow the header, less than one entry of
    // twelve, yet the count is 1 while no PatchID is shown. Length 16 is the shortest that holds a
    // whole entry.
    const PropertyCase cases[] = {
        {"length 4: no patch", Patches(4), "NumberOfPatches", {"0"}},
        {"length 14 counts a patch", Patches(14), "NumberOfPatches", {"1"}},
        // Its last double word would lie past the record: the patch is not shown.
        {"length 14 shows no patch", Patches(14), "PatchID", {}},
        {"length 16 holds it", Patches(16), "PatchCPUID", {"000306F2h"}},
    };
    for (const PropertyCase& c : cases)
        ExpectPropertyValues(c);
}

std::vector<uint8_t> Spd(std::size_t length)
{
    // Bytes 4 and 5 stay unset and the pairs start at 6. Each pair stores its own offset as the
    // SPD offset, so the expected values show directly which pairs were read.
    RecordBuilder r(200, 0xC8, length);
    for (std::size_t at = 6; at + 2 <= length; at += 2)
        r.Byte("spd offset", at, static_cast<uint8_t>(at)).Byte("spd data", at + 1, 0xA0);
    return r;
}

TEST(ServiceRequiredDimmSpd, NeedsEightBytesAndShowsOffsetDataPairs)
{
    // Seven bytes end in the middle of the first pair, at 6 and 7, and give no record at all
    // rather than a record with a count of zero.
    EXPECT_TRUE(Records(Decode(Spd(7))).empty());
    const XmlObject record = DecodeRecord(Spd(10));
    EXPECT_EQ(record.GetAttribute("name"), "serviceRequiredDimSpdInformation00C8");
    EXPECT_EQ(PropertyNames(record), (std::vector<std::string>{"NumberOfSPDBytes", "SpdByteOffset", "SpdByteData",
                                                               "SpdByteOffset", "SpdByteData"}));
    // Offsets and data are shown in decimal, so A0h is expected as 160. Length 10 holds the pairs
    // at 6 and 8.
    EXPECT_EQ(PropertyValues(record, "SpdByteOffset"), (std::vector<std::string>{"6", "8"}));
    EXPECT_EQ(PropertyValues(record, "SpdByteData"), (std::vector<std::string>{"160", "160"}));
    ExpectPropertyValues({"length 8", Spd(8), "NumberOfSPDBytes", {"1"}});
    // The ninth byte would be the offset of a second pair without its data, so only the pair at 6
    // is expected.
    ExpectPropertyValues({"length 9", Spd(9), "SpdByteOffset", {"6"}});
}

TEST(SalAccessTable, VersionAndTheTwoHalvesOfTheAddress)
{
    // The double words start at 5 and 9, straight after the one-byte version and so unaligned. The
    // two halves stay separate properties of eight hex digits and are not joined into one 64-bit
    // address.
    const XmlObject record = DecodeRecord(RecordBuilder(201, 0xC9, 13)
                                              .Byte("version", 4, 2)
                                              .Dword("address high", 5, 0x00000001)
                                              .Dword("address low", 9, 0xFED00000));
    EXPECT_EQ(record.GetAttribute("name"), "veltroSalAccessTable00C9");
    EXPECT_EQ(PropertyNames(record), (std::vector<std::string>{"version", "AddressHigh", "AddressLow"}));
    EXPECT_EQ(Value(record, "version"), "2");
    EXPECT_EQ(Value(record, "AddressHigh"), "00000001h");
    EXPECT_EQ(Value(record, "AddressLow"), "FED00000h");
    // A record too short for the low half reads it as zero.
    ExpectPropertyValues(
        {"length 11", RecordBuilder(201, 1, 11).Dword("address high", 5, 7), "AddressLow", {"00000000h"}});
}

TEST(MemoryLocation, DecimalHandlesAndTheSystemBoard)
{
    // A lambda without a declared return type would hand back the builder itself, so Build() is
    // called to return the finished record. Patches, Spd and RomDisks get there by their declared
    // vector type.
    const auto location = [](uint8_t slot) {
        return RecordBuilder(202, 0x0102, 8)
            .Word("type 17 handle", 4, 0x0030)
            .Byte("slot", 6, slot)
            .Byte("socket", 7, 3)
            .Build();
    };
    const XmlObject record = DecodeRecord(location(0xFF));
    EXPECT_EQ(record.GetAttribute("name"), "VeltroMemoryLocation0102");
    // The handle is checked in two notations: 0102h is 258 as a property but stays hex at the end
    // of the record name. The type 17 handle 0030h is likewise 48.
    EXPECT_EQ(Value(record, "VeltroMemoryLocationHandle"), "258");
    EXPECT_EQ(Value(record, "VeltroMemoryLocationType17Handle"), "48");
    EXPECT_EQ(Value(record, "VeltroMemoryLocationPhysicalSlotDesignator"), "System Board");
    EXPECT_EQ(Value(record, "VeltroMemoryLocationPhysicalSocketDesignator"), "3");
    // Slot FFh is the special value shown as text; an ordinary slot such as 2 stays a number.
    ExpectPropertyValues({"slot 2", location(2), "VeltroMemoryLocationPhysicalSlotDesignator", {"2"}});
}

TEST(UpgradeMigrationPath, NeedsSixBytesAndShowsOneVersionPairPerFamily)
{
    // Six bytes are the header and one version pair. With five the pair is cut, and the whole
    // record is left out.
    EXPECT_TRUE(Records(Decode(RecordBuilder(203, 1, 5))).empty());
    // Five bytes follow the header: two pairs and a lone byte. The count rounds down, 5 / 2 = 2,
    // and the 9 in the last byte must not turn up as a third major version.
    const XmlObject record = DecodeRecord(RecordBuilder(203, 0xCB, 9)
                                              .Bytes("family 1", 4, {2, 10})
                                              .Bytes("family 2", 6, {3, 0})
                                              .Byte("half a family", 8, 9));
    EXPECT_EQ(record.GetAttribute("name"), "veltroUpgradeMigrationPathRomInfo00CB");
    EXPECT_EQ(Value(record, "numberOfRomFamilies"), "2");
    EXPECT_EQ(PropertyValues(record, "majorVersion"), (std::vector<std::string>{"2", "3"}));
    // Minor versions are plain decimal numbers, so the byte 10 is expected as 10 and not as a hex
    // digit.
    EXPECT_EQ(PropertyValues(record, "minorVersion"), (std::vector<std::string>{"10", "0"}));
    ExpectPropertyValues(
        {"length 6", RecordBuilder(203, 1, 6).Bytes("family", 4, {1, 2}), "numberOfRomFamilies", {"1"}});
}

TEST(SystemRackLocator, StringsNumbersAndTheRackNameAfterTheFixedFields)
{
    // Bytes 4, 5, 6 and 9 hold string numbers, counted from 1, while 7 and 8 hold plain
    // quantities. The four strings differ, so a mixed-up number would show as the wrong text.
    const XmlObject record = DecodeRecord(RecordBuilder(204, 0x0304, 10)
                                              .Byte("enclosure name", 4, 1)
                                              .Byte("enclosure model", 5, 2)
                                              .Byte("system bay", 6, 3)
                                              .Byte("bay quantity", 7, 16)
                                              .Byte("bays consumed", 8, 2)
                                              .Byte("rack name", 9, 4)
                                              .Strings({"Enclosure A", "c7000", "Bay 5", "Rack 12"}));
    EXPECT_EQ(record.GetAttribute("name"), "SystemRackLocator0304");
    // The rack name is shown second although its byte is the last in the record, so the output
    // order is not the layout order.
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"SystemRackLocatorHandle", "RackName", "EnclosureName", "EnclosureModel",
                                        "EnclosureSystemBay", "EnclosureSystemBayQuantity",
                                        "EnclosureSystemBaysConsumedBySystem"}));
    // 0304h is 772. Its high byte is 3, the number of an existing string, which the length 9 case
    // below depends on.
    EXPECT_EQ(Value(record, "SystemRackLocatorHandle"), "772");
    EXPECT_EQ(Value(record, "RackName"), "Rack 12");
    EXPECT_EQ(Value(record, "EnclosureName"), "Enclosure A");
    EXPECT_EQ(Value(record, "EnclosureSystemBay"), "Bay 5");
    EXPECT_EQ(Value(record, "EnclosureSystemBayQuantity"), "16");
    // The handle's high byte (3 here) is not taken for a string number.
    ExpectPropertyValues(
        {"no rack-name byte", RecordBuilder(204, 0x0304, 9).Strings({"a", "b", "c"}), "RackName", {"Not available"}});
}

// The count byte and the number of images written are separate parameters, so that a record can
// claim more images than it holds. The length follows the images held: 6 + 16 * 2 = 38 for two,
// and 6 for none.
std::vector<uint8_t> RomDisks(uint8_t count, std::size_t images, std::initializer_list<uint8_t> signature)
{
    RecordBuilder r(205, 0xCD, 6 + 16 * images);
    r.Byte("not shown", 4, 0x55).Byte("image count", 5, count);
    for (std::size_t i = 0; i < images; ++i) {
        const std::size_t at = 6 + 16 * i;
        // The low address grows by one per image, which lets the test see that the second group is
        // read from the second entry and not from the first again.
        r.Bytes("signature", at, signature)
            .Dword("address high", at + 4, 0)
            .Dword("address low", at + 8, 0xFFF00000u + static_cast<uint32_t>(i))
            .Dword("length", at + 12, 0x00100000);
    }
    return r;
}

TEST(EmbeddedRomVirtualDisks, ImagesWithTheirSignatures)
{
    const XmlObject record = DecodeRecord(RomDisks(2, 2, {'B', 'O', 'O', 'T'}));
    EXPECT_EQ(record.GetAttribute("name"), "VeltroEmbeddedROMvirtualDiskTable00CD");
    EXPECT_EQ(Value(record, "NumberOfRomImages"), "2");
    EXPECT_EQ(PropertyValues(record, "ImageIDSig"), (std::vector<std::string>{"BOOT", "BOOT"}));
    // The text of a signature is in the value; the raw attribute is expected to be 0 whatever the
    // four characters are.
    EXPECT_EQ(PropertyValues(record, "ImageIDSig", "raw"), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(PropertyValues(record, "AddressLow"), (std::vector<std::string>{"FFF00000h", "FFF00001h"}));
    EXPECT_EQ(PropertyValues(record, "Length"), (std::vector<std::string>{"00100000h", "00100000h"}));
    // The number of groups is bounded by the bytes held, while the count is reported as stored.
    // Count 255, the largest the byte can hold, with no image must give no group and no read past
    // the six bytes.
    const PropertyCase cases[] = {
        {"no image", RomDisks(0, 0, {}), "NumberOfRomImages", {"0"}},
        {"a zero second byte ends the signature", RomDisks(1, 1, {'D', 0, 'X', 'Y'}), "ImageIDSig", {"D"}},
        {"four zero bytes", RomDisks(1, 1, {0, 0, 0, 0}), "ImageIDSig", {"Not available"}},
        // The count claims more images than the record holds: only those it holds are shown.
        {"count 9, one image held", RomDisks(9, 1, {'R', 'O', 'M', '1'}), "ImageIDSig", {"ROM1"}},
        {"count 9 is shown as claimed", RomDisks(9, 1, {'R', 'O', 'M', '1'}), "NumberOfRomImages", {"9"}},
        {"count 255, none held", RomDisks(255, 0, {}), "AddressHigh", {}},
    };
    for (const PropertyCase& c : cases)
        ExpectPropertyValues(c);
}

TEST(HotPlugMemoryHoodSensorAndDualChannel, TablesAndNumbers)
{
    const auto dimm = [](uint8_t status) { return RecordBuilder(206, 0xCE, 7).Byte("dimm status", 6, status).Build(); };
    // The stamp is a double word at 5, so length 9 is just enough for status and stamp.
    const auto hood = [](uint8_t status, uint32_t stamp) {
        return RecordBuilder(207, 0xCF, 9).Byte("hood status", 4, status).Dword("time stamp", 5, stamp).Build();
    };
    EXPECT_EQ(DecodeRecord(dimm(5)).GetAttribute("name"), "VeltroHotPlugMemoryExtensions00CE");
    EXPECT_EQ(DecodeRecord(hood(0, 0)).GetAttribute("name"), "VeltroHoodSensorExtensions20700CF");
    // 2014 (34 after 1980) 11 30, 23:59:58
    const uint32_t stamp = (34u << 24) | (11u << 20) | (30u << 15) | (23u << 10) | (59u << 4) | 15u;
    // The status cases take the last listed text and the first value past it: 4 and 5 for the
    // hood. The year is expected as stored, 34, without 1980 added.
    const PropertyCase cases[] = {
        {"DIMM status 5", dimm(5), "DIMMstatus", {"Online Spare Memory"}},
        {"DIMM status 7", dimm(7), "DIMMstatus", {"Undetermined"}},
        {"hood status 4", hood(4, 0), "HOODsensorstatus", {"Hood Not Supported"}},
        {"hood status 5", hood(5, 0), "HOODsensorstatus", {"Undetermined"}},
        {"year", hood(1, stamp), "hood_year", {"34"}},
        {"month", hood(1, stamp), "hood_month", {"11"}},
        {"day", hood(1, stamp), "hood_day", {"30"}},
        {"hour", hood(1, stamp), "hood_hour", {"23"}},
        {"minute", hood(1, stamp), "hood_minute", {"59"}},
        {"seconds in twos", hood(1, stamp), "hood_second", {"30"}},
        {"dual channel", RecordBuilder(208, 0xD0, 5).Byte("mode", 4, 1), "ddrDualChannelMemory", {"1"}},
    };
    for (const PropertyCase& c : cases)
        ExpectPropertyValues(c);
    // The text for an unknown status hides the number, so the raw attribute must still give the 7.
    EXPECT_EQ(PropertyValues(DecodeRecord(dimm(7)), "DIMMstatus", "raw"), std::vector<std::string>{"7"});
    EXPECT_EQ(PropertyNames(DecodeRecord(hood(1, stamp))),
              (std::vector<std::string>{"HOODsensorstatus", "hood_year", "hood_month", "hood_day", "hood_hour",
                                        "hood_minute", "hood_second"}));
}

}  // namespace
