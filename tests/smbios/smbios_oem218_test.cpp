// The maker's records 218 to 236, the reading of the ROM features, and one whole table
// holding a record of every type from 193 to 236 beside standard records.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/smbios/smbiosromfeatures.h"
#include "common/smbios/smbiossources.h"
#include "smbios_machine.h"
#include "smbios_record_builder.h"
#include "smbios_test_util.h"
#include "support/testmachine.h"

using namespace smbiostest;

namespace {

// Tests the decoding of record types 218 to 236 and then a whole table as a machine would present
// it. The smaller tests turn one built record into properties; the ROM features are also read back
// from a decoded document through ReadRomFeatureSupport. The last test joins standard records and
// one record of each type from 193 to 236, puts an entry point in front, places the dump in a
// simulated machine and lets LoadSmbios find and walk it. The dump has to be in place before that
// call.
std::vector<uint8_t> RomFeatures(uint8_t power, uint8_t ova, uint8_t boot)
{
    return RecordBuilder(219, 0xDB, 18).Byte("power features", 4, power).Byte("wOVA", 16, ova).Byte("boot", 17, boot);
}

TEST(RomFeatureSupport, SupportedTextsAndTheTwoBootModesOnlyWhenSet)
{
    // Power byte 05h has bits 0 and 2 set, so the first and third of its four features are
    // supported. Boot byte 14h has bits 2 and 4 set, one for each boot mode.
    const XmlObject record = DecodeRecord(RomFeatures(0x05, 0x00, 0x14));
    EXPECT_EQ(record.GetAttribute("name"), "TolvaneROMFeatureSupport21900DB");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"wattlinestatic", "wattlinedynamic", "oslevelpowermanagement",
                                        "bMuPstatemonitoring", "wOva", "UEFIBootOnly", "bothUEFILegacyBoot"}));
    std::vector<std::string> values;
    // No name occurs twice in this record, so looking the values up by name gives them in the
    // order shown.
    for (const std::string& name : PropertyNames(record))
        values.push_back(Value(record, name));
    EXPECT_EQ(values, (std::vector<std::string>{"Supported", "Not Supported", "Supported", "Not Supported",
                                                "Not Supported", "Supported", "Supported"}));
    // The four power features and wOva are shown even when not supported. The boot modes are left
    // out when their bits are clear, which leaves five names.
    EXPECT_EQ(PropertyNames(DecodeRecord(RomFeatures(0x0F, 0x01, 0x00))).size(), 5u);
    ExpectPropertyValues({"UEFI only", RomFeatures(0, 0, 0x04), "bothUEFILegacyBoot", {}});
}

TEST(RomFeatureSupport, ReadBackFromTheDocumentAsTheManagementCommandsAsk)
{
    const struct Case {
        const char* what;
        std::vector<uint8_t> table;
        bool uefiOnly, both, ova;
    } cases[] = {
        {"UEFI only and wOVA", RomFeatures(0, 0x01, 0x04), true, false, true},
        {"both boot modes", RomFeatures(0x0F, 0x00, 0x10), false, true, false},
        {"nothing", RomFeatures(0, 0, 0), false, false, false},
        {"no ROM feature record", Structure(2, 1, {}), false, false, false},
    };
    for (const Case& c : cases) {
        // The reader gets the whole decoded document and has to find the ROM feature record
        // itself. In the last case there is only a base board record, and all three flags must
        // come back false.
        const RomFeatureSupport features = ReadRomFeatureSupport(Decode(c.table));
        EXPECT_EQ(features.uefiBootOnly, c.uefiOnly) << c.what;
        EXPECT_EQ(features.bothUefiLegacyBoot, c.both) << c.what;
        EXPECT_EQ(features.wOva, c.ova) << c.what;
    }
}

// The count byte and the entries held are set apart, so they can disagree. An entry is five bytes
// from offset 5: APIC id, a two-byte handle, core and thread. Two entries make a record of 15
// bytes.
std::vector<uint8_t> LogicalProcessors(uint8_t count, std::size_t held)
{
    RecordBuilder r(220, 0xDC, 5 + 5 * held);
    r.Byte("count", 4, count);
    for (std::size_t i = 0; i < held; ++i)
        r.Byte("apic id", 5 + 5 * i, static_cast<uint8_t>(2 * i))
            .Word("type 197 handle", 6 + 5 * i, static_cast<uint16_t>(0xC5 + i))
            .Byte("core", 8 + 5 * i, static_cast<uint8_t>(i))
            .Byte("thread", 9 + 5 * i, 1);
    return r;
}

TEST(LogicalProcessorMapping, CountFromItsByteAndOneGroupPerEntryHeld)
{
    const XmlObject record = DecodeRecord(LogicalProcessors(2, 2));
    EXPECT_EQ(record.GetAttribute("name"), "PELKSMBIOSLogicalProcessorMapping22000DC");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"SMBIOS220numberoflogicalprocessors", "SMBIOS220apicid", "SMBIOS220_197handle",
                                        "SMBIOS220core", "SMBIOS220thread", "SMBIOS220apicid", "SMBIOS220_197handle",
                                        "SMBIOS220core", "SMBIOS220thread"}));
    EXPECT_EQ(PropertyValues(record, "SMBIOS220_197handle"), (std::vector<std::string>{"00C5h", "00C6h"}));
    EXPECT_EQ(PropertyValues(record, "SMBIOS220apicid"), (std::vector<std::string>{"0", "2"}));
    // The groups shown are the smaller of the count and the entries held. Count 200 with one entry
    // gives one group, and count 1 with two entries gives one as well, so the second entry is
    // ignored.
    const PropertyCase cases[] = {
        {"count 0", LogicalProcessors(0, 0), "SMBIOS220numberoflogicalprocessors", {"0"}},
        // A count past the entries held: the count as claimed, the groups as held.
        {"count 200, one held", LogicalProcessors(200, 1), "SMBIOS220numberoflogicalprocessors", {"200"}},
        {"count 200, its one group", LogicalProcessors(200, 1), "SMBIOS220core", {"0"}},
        {"count 1, two held", LogicalProcessors(1, 2), "SMBIOS220thread", {"1"}},
    };
    for (const PropertyCase& c : cases)
        ExpectPropertyValues(c);
}

TEST(EmbeddedIscsiMacAddresses, TheNicListUnderItsOwnCaptions)
{
    // The entry has the layout used for type 209, and location 31h again gives device 6 and
    // function 1. The names of the count and the record and the caption tell the two lists apart.
    const XmlObject record = DecodeRecord(RecordBuilder(221, 0xDD, 12)
                                              .Byte("pci location", 4, 0x31)
                                              .Byte("bus", 5, 7)
                                              .Bytes("mac", 6, {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}));
    EXPECT_EQ(record.GetAttribute("name"), "jexaiSCSIMACAddress22100DD");
    EXPECT_EQ(Value(record, "numberOfEmbeddediSCSINICs"), "1");
    EXPECT_EQ(Value(record, "macEmbDev"), "1");
    EXPECT_EQ(Value(record, "macEmbDev", "caption"), "Embedded iSCSI NIC #");
    EXPECT_EQ(Value(record, "macDev"), "6");
    EXPECT_EQ(Value(record, "macFcn"), "1");
    EXPECT_EQ(Value(record, "macBus"), "7");
    EXPECT_EQ(Value(record, "macMacAdr"), "A0-B1-C2-D3-E4-F5");
}

TEST(HeaderOnlyRecords, InvalidationAndFactoryInformationWhateverTheirLength)
{
    // The elements are written as uint8_t so that the loop variable has the type the builder
    // takes.
    for (uint8_t type : {uint8_t{218}, uint8_t{222}}) {
        // Length 4 is the bare header; 9 and 40 add bytes and a string that must not produce any
        // child element.
        for (std::size_t length : {4u, 9u, 40u}) {
            const XmlObject record = DecodeRecord(RecordBuilder(type, 0x0DA, length).Strings({"x"}));
            EXPECT_EQ(record.GetAttribute("type"), std::to_string(type));
            // The cast to int makes the message print the type as a number; a uint8_t would be
            // written as a character.
            EXPECT_EQ(std::distance(record.ChildrenBegin(), record.ChildrenEnd()), 0) << int{type} << " " << length;
        }
    }
    EXPECT_EQ(DecodeRecord(RecordBuilder(218, 1, 4)).GetAttribute("name"), "PELKSMBIOSRecordInvalidation2180001");
    EXPECT_EQ(DecodeRecord(RecordBuilder(222, 1, 4)).GetAttribute("caption"),
              "Interesting Factory Information - Type 222");
}

TEST(TpmI2CPowerSupplyAndBackplane, FieldsInTheirOrder)
{
    const XmlObject i2c = DecodeRecord(RecordBuilder(228, 0xE4, 13)
                                           .Byte("segment", 4, 1)
                                           .Byte("mux type", 5, 2)
                                           .Byte("mux address", 6, 0xE0)
                                           .Byte("parent", 11, 4)
                                           .Byte("status", 12, 5));
    EXPECT_EQ(i2c.GetAttribute("name"), "I2CSegmentMapping00E4");
    // The output order is not the byte order: the status at 12 comes second, as
    // SegmentInformation, and the mux type at 5 comes last.
    EXPECT_EQ(PropertyNames(i2c), (std::vector<std::string>{"SegmentNumber", "SegmentInformation", "I2CMuxAddress",
                                                            "ParentSegment", "I2CMuxType"}));
    EXPECT_EQ(Value(i2c, "SegmentInformation"), "5");
    // The address is shown in decimal, E0h as 224, although such addresses are usually written in
    // hex.
    EXPECT_EQ(Value(i2c, "I2CMuxAddress"), "224");
    const XmlObject supply = DecodeRecord(RecordBuilder(230, 0xE6, 11)
                                              .Word("power supply handle", 4, 0x0039)
                                              .Byte("manufacturer", 6, 1)
                                              .Byte("revision", 7, 2)
                                              .Bytes("fru access", 8, {1, 3, 0xA0})
                                              .Strings({"Maker", "A02"}));
    EXPECT_EQ(supply.GetAttribute("name"), "OEMPowerSupply00E6");
    EXPECT_EQ(PropertyNames(supply),
              (std::vector<std::string>{"PowerSupplyHandle", "PowerSupplyManufacturer", "PowerSupplyRevisionLevel",
                                        "FRUAccessMethod", "FRUI2CBus", "FRUI2CAddress"}));
    // This handle is shown as four hex digits, unlike the decimal handles of the memory location
    // record.
    EXPECT_EQ(Value(supply, "PowerSupplyHandle"), "0039h");
    EXPECT_EQ(Value(supply, "PowerSupplyManufacturer"), "Maker");
    EXPECT_EQ(Value(supply, "FRUI2CAddress"), "160");
    // With no string numbers set, a string field falls back to its text for a missing value
    // instead of disappearing.
    ExpectPropertyValues({"no strings", RecordBuilder(230, 1, 11), "PowerSupplyRevisionLevel", {"Not available"}});
    const XmlObject backplane =
        DecodeRecord(RecordBuilder(236, 0xEC, 10).Bytes("fields", 4, {0xA4, 1, 0x77, 2, 0x88, 0x50}));
    EXPECT_EQ(backplane.GetAttribute("name"), "SmbiosBackplaneFRU00EC");
    EXPECT_EQ(PropertyNames(backplane),
              (std::vector<std::string>{"I2CAddress", "BoxNumber", "NvramId", "ExpanderWWID"}));
    EXPECT_EQ(PropertyValues(backplane, "NvramId"), std::vector<std::string>{"2"});
    EXPECT_EQ(PropertyValues(backplane, "ExpanderWWID"), std::vector<std::string>{"80"});
    ExpectPropertyValues({"TPM status", RecordBuilder(224, 0xE0, 5).Byte("status", 4, 3), "TpmStatus", {"3"}});
}

// A record of each of the maker's types, handle = type, with a little data and a string.
std::vector<uint8_t> OemRecord(uint8_t type)
{
    // Twenty bytes leave eight zero bytes after the data. For the MAC address list of type 209
    // that makes exactly two entries, the second one all zero.
    RecordBuilder r(type, type, 20);
    r.Bytes("data", 4, {1, 2, 3, 4, 5, 6, 7, 8}).Strings({"SERIALCZJ12345678"});
    return r;
}

// The SMBIOS 2.7 entry point of a table dump, its table at offset 20h.
std::vector<uint8_t> EntryPoint(std::size_t tableLength, uint16_t count)
{
    std::vector<uint8_t> ep(0x20, 0);
    // The text contains zero bytes, so it is copied by its length of 21 and not as a C string. It
    // covers offsets 00h to 14h, with version 2.7 at 06h and 07h and the second anchor at 10h.
    const char anchor[] = "_SM_\0\x1F\x02\x07\0\x01\0\0\0\0\0\0_DMI_";
    std::copy(anchor, anchor + 21, ep.begin());
    // Length and count are 16-bit little-endian fields, so the table must stay below 64 KB. The
    // table offset between them needs only its low byte set.
    ep[0x16] = static_cast<uint8_t>(tableLength);
    ep[0x17] = static_cast<uint8_t>(tableLength >> 8);
    ep[0x18] = 0x20;
    ep[0x1C] = static_cast<uint8_t>(count);
    ep[0x1D] = static_cast<uint8_t>(count >> 8);
    return ep;
}

TEST(WholeOemTable, EveryTypeFrom193To236BesideStandardRecordsWalkedEndToEnd)
{
    // These two records come first, so the record of type t is at index 2 + t - 193. The checks at
    // the end rely on that.
    std::vector<std::vector<uint8_t>> records = {Structure(0, 0x0000, std::vector<uint8_t>(0x14, 0), {"Maker"}),
                                                 Structure(1, 0x0001, std::vector<uint8_t>(0x17, 0), {"Maker"})};
    // Type 219 gets a real feature record in place of the common data, as its flags are read back
    // below.
    for (int type = 193; type <= 236; ++type)
        records.push_back(type == 219 ? RomFeatures(0x01, 0x01, 0x10) : OemRecord(static_cast<uint8_t>(type)));
    // A standard record after type 236 shows that the walk got past all the maker's records. Type
    // 127 marks the end of the table and has to be last.
    records.push_back(Structure(2, 0x0002, std::vector<uint8_t>(0x0B, 0), {"Board"}));
    records.push_back(Structure(127, 0x7F7F, {}));
    std::vector<uint8_t> table;
    for (const std::vector<uint8_t>& r : records)
        table.insert(table.end(), r.begin(), r.end());
    std::vector<uint8_t> dump = EntryPoint(table.size(), static_cast<uint16_t>(records.size()));
    dump.insert(dump.end(), table.begin(), table.end());
    const ScopedMachine machine(std::make_shared<SimMachine>());
    // F2000h lies in the F0000h to FFFFFh area where the standard has the entry point searched
    // for, and on a 16-byte boundary as it requires.
    PlaceDump(*machine, dump, 0xF2000);
    XmlObject root;
    root.SetName("structure");
    LoadSmbios(root);

    // Every structure gives one record, in table order; the types without a decoder are
    // dumped raw.
    const std::vector<const XmlObject*> found = Records(root);
    // This check has to stop the test on failure, because the loop and the later lines index both
    // lists with the same positions.
    ASSERT_EQ(found.size(), records.size());
    const std::vector<int> undecoded = {223, 225, 226, 227, 229, 231, 232, 233, 234, 235};
    for (std::size_t i = 0; i < found.size(); ++i) {
        const int type = records[i][0];
        EXPECT_EQ(found[i]->GetAttribute("type"), std::to_string(type)) << i;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        const bool raw = found[i]->GetAttribute("name").rfind("SMBSTRUCT", 0) == 0;
        // The end marker counts as raw too, although it is a standard type and not in the list.
        const bool expectRaw = type == 127 || std::count(undecoded.begin(), undecoded.end(), type) == 1;
        EXPECT_EQ(raw, expectRaw) << "type " << type;
        const bool withProperties = type >= 193 && !expectRaw && type != 218 && type != 222;
        // Reads as an implication: a record expected to have properties must have at least one.
        // Types 218 and 222 are exempt because they show only their header.
        EXPECT_TRUE(!withProperties || !PropertyNames(*found[i]).empty()) << "type " << type;
    }
    // The readers of other subsystems find what they look for.
    EXPECT_EQ(root.GetValue("structure[@type='195']/property[@name='ServerSystemID']/@value"), "LCZJ1234567");
    // The board record has a string, but its fields are zero and name none, so the product is Not
    // available.
    EXPECT_EQ(root.GetValue("structure[@#name='BOARDINFO']/property[@name='product']/@value"), "Not available");
    const RomFeatureSupport features = ReadRomFeatureSupport(root);
    EXPECT_TRUE(features.wOva);
    EXPECT_TRUE(features.bothUefiLegacyBoot);
    EXPECT_FALSE(features.uefiBootOnly);
    // Index 18 is type 209. Its data bytes 1 and 2 are location and bus, so the first address is 3
    // to 8 and the second comes from the zero bytes.
    EXPECT_EQ(PropertyValues(*found[2 + 209 - 193], "macMacAdr"),
              (std::vector<std::string>{"03-04-05-06-07-08", "00-00-00-00-00-00"}));
    // The firmware type is read as a word from the bytes 1 and 2, which gives 0201h, or 513, far
    // past the known types.
    EXPECT_EQ(Value(*found[2 + 216 - 193], "firmwareType"), "Undetermined");
}

}  // namespace
