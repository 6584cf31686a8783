// The maker's records 209 to 217, built field by field from their layouts.
#include <gtest/gtest.h>

#include "common/foundation/debuglog.h"
#include "smbios_record_builder.h"
#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Tests the decoding of record types 209 to 217, again from built records to named properties.
// Nics, Environment and Version build the records that several checks vary; small lambdas do so
// where one or two bytes change. The checks look at three things: which properties appear and in
// what order, the text chosen for a code, and the raw or caption attribute beside the value. The
// one test of the debug log also touches state outside its record, the debug switch and the
// captured stderr, and puts both back.
std::vector<uint8_t> Nics(uint8_t type, std::size_t length)
{
    RecordBuilder r(type, 0xD1, length);
    // An entry is eight bytes: PCI location, bus and six bytes of MAC address. Length 20 holds
    // entries at 4 and 12; length 19 holds only the first, as 12 + 8 = 20. Location, bus and last
    // MAC byte differ between the entries, so a value taken from the wrong one is noticed.
    for (std::size_t at = 4, i = 0; at + 8 <= length; at += 8, ++i)
        r.Byte("pci location", at, i == 0 ? 0x1A : 0x31)
            .Byte("bus", at + 1, static_cast<uint8_t>(3 + i))
            .Bytes("mac", at + 2, {0x00, 0x1B, 0x78, 0x0A, 0x0B, static_cast<uint8_t>(0x0C + i)});
    return r;
}

TEST(EmbeddedNicMacAddresses, OneGroupPerEightByteEntry)
{
    const XmlObject record = DecodeRecord(Nics(209, 20));
    // Here the type stands before the handle in the name: 209, then 00D1.
    EXPECT_EQ(record.GetAttribute("name"), "jexaMACAddress20900D1");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"numberOfEmbeddedNICs", "macEmbDev", "macDev", "macFcn", "macBus", "macMacAdr",
                                        "macEmbDev", "macDev", "macFcn", "macBus", "macMacAdr"}));
    EXPECT_EQ(Value(record, "numberOfEmbeddedNICs"), "2");
    // The NIC number is not in the record. It is the position of the entry, counted from 1.
    EXPECT_EQ(PropertyValues(record, "macEmbDev"), (std::vector<std::string>{"1", "2"}));
    // Device and function both come from the location byte. The expected values are twice its high
    // four bits and its low four bits: 1Ah gives 2 and 10, 31h gives 6 and 1.
    EXPECT_EQ(PropertyValues(record, "macDev"), (std::vector<std::string>{"2", "6"}));
    EXPECT_EQ(PropertyValues(record, "macFcn"), (std::vector<std::string>{"10", "1"}));
    EXPECT_EQ(PropertyValues(record, "macBus"), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(PropertyValues(record, "macMacAdr"),
              (std::vector<std::string>{"00-1B-78-0A-0B-0C", "00-1B-78-0A-0B-0D"}));
    // A record of only the header is still shown, with a count of 0 and no group, unlike the types
    // that need a minimum length to appear.
    EXPECT_EQ(PropertyNames(DecodeRecord(Nics(209, 4))), std::vector<std::string>{"numberOfEmbeddedNICs"});
    ExpectPropertyValues({"length 4", Nics(209, 4), "numberOfEmbeddedNICs", {"0"}});
    // Fifteen bytes after the header are one entry and seven spare bytes. The count rounds down to
    // 1, so a cut entry is not counted.
    ExpectPropertyValues({"a partial entry", Nics(209, 19), "numberOfEmbeddedNICs", {"1"}});
}

TEST(PowerConsumptionTControlAnd64BitService, FixedFields)
{
    // Four words follow one another from offset 4. The values all differ, so two swapped fields
    // would be seen, and words are shown with four hex digits where double words have eight.
    const XmlObject power = DecodeRecord(RecordBuilder(210, 0xD2, 12)
                                             .Word("usage", 4, 0x0123)
                                             .Word("low pstate", 6, 0x0045)
                                             .Word("high prochot", 8, 0x0678)
                                             .Word("low prochot", 10, 0x009A));
    EXPECT_EQ(power.GetAttribute("name"), "PELKPowerConsumption21000D2");
    EXPECT_EQ(PropertyNames(power), (std::vector<std::string>{"Power usage", "Power Usage Low Pstate",
                                                              "Power Usage High PROCHOT", "Power Usage Low PROCHOT"}));
    EXPECT_EQ(Value(power, "Power Usage High PROCHOT"), "0678h");
    const XmlObject service = DecodeRecord(RecordBuilder(212, 0xD4, 24)
                                               .Dword("signature", 4, 0x34365F24)
                                               .Dword("address hi", 8, 0)
                                               .Dword("address lo", 12, 0xF0000)
                                               .Dword("length", 16, 0x1000)
                                               .Dword("entry", 20, 0x20));
    EXPECT_EQ(service.GetAttribute("name"), "PELK 64 bit Service Info00D4");
    // The first double word is shown under the same caption-like name that the record has without
    // its handle. It is printed as a number, not as characters.
    EXPECT_EQ(Value(service, "PELK 64 bit Service Info"), "34365F24h");
    EXPECT_EQ(Value(service, "PELK 64 bit Service Addr. Lo"), "000F0000h");
    EXPECT_EQ(Value(service, "PELK 64 bit code entry offset"), "00000020h");
    const auto tcontrol = [](uint8_t value) { return RecordBuilder(211, 0xD3, 7).Byte("tcontrol", 6, value).Build(); };
    EXPECT_EQ(DecodeRecord(tcontrol(95)).GetAttribute("name"), "ProcessorTcontrolInfo21100D3");
    ExpectPropertyValues({"tcontrol 95", tcontrol(95), "tcontrolvalue", {"95"}});
    // Zero stands for no reading and is shown as text; the raw attribute keeps the 0, so a caller
    // can tell it without comparing the text.
    ExpectPropertyValues({"tcontrol 0", tcontrol(0), "tcontrolvalue", {"No Information Available"}});
    EXPECT_EQ(Value(DecodeRecord(tcontrol(0)), "tcontrolvalue", "raw"), "0");
}

std::vector<uint8_t> Environment(uint8_t control, uint8_t storage)
{
    // Two bytes and six double words fill the 30 bytes: 4 + 2 + 6 * 4. The pointers are distinct
    // round numbers, so that an expected value such as 00002000h names its field.
    return RecordBuilder(213, 0xD5, 30)
        .Byte("control", 4, control)
        .Byte("storage", 5, storage)
        .Dword("log size pointer", 6, 0x1000)
        .Dword("log start", 10, 0x2000)
        .Dword("status word pointer", 14, 0x3000)
        .Dword("table low", 18, 0x4000)
        .Dword("table high", 22, 0)
        .Dword("table length", 26, 0x100);
}

TEST(SmbiosEnvironmentSupport, ControlByteStorageAndTheLookUpTable)
{
    const std::vector<std::string> base = {"Misc. Control", "Storage Type", "Pointer to EV Log size", "EV Log Start",
                                           "Pointer to EV Status Word"};
    // The table properties are the base list with three names appended, so the comparison also
    // requires that they come last.
    std::vector<std::string> withTable = base;
    withTable.insert(withTable.end(),
                     {"EV Lookup Table Address Low", "EV Lookup Table Address High", "EV Lookup Table Length"});
    const XmlObject plain = DecodeRecord(Environment(1, 2));
    EXPECT_EQ(plain.GetAttribute("name"), "SMBIOS environment support00D5");
    EXPECT_EQ(PropertyNames(plain), base);
    // Bit 1 of the control byte brings in the look-up table: values 2 and 3 show it, value 1 does
    // not. The storage type is 0 here and plays no part in that.
    EXPECT_EQ(PropertyNames(DecodeRecord(Environment(2, 0))), withTable);
    EXPECT_EQ(Value(DecodeRecord(Environment(3, 0)), "EV Lookup Table Length"), "00000100h");
    // The control text is chosen by the whole byte, not by bit 0. Control 2 has bit 0 clear but is
    // expected as Undetermined, not as Not Supported, even though the same value makes the table
    // appear.
    const PropertyCase cases[] = {
        {"control 1", Environment(1, 2), "Misc. Control", {"EV Look-Up Supported"}},
        {"control 0", Environment(0, 0), "Misc. Control", {"EV Look-Up Not Supported"}},
        {"control 2 by the whole byte", Environment(2, 0), "Misc. Control", {"Undetermined"}},
        {"storage 2", Environment(1, 2), "Storage Type", {"EV Look-Up Table"}},
        {"storage 3", Environment(1, 3), "Storage Type", {"Undetermined"}},
        {"log start", Environment(1, 2), "EV Log Start", {"00002000h"}},
    };
    for (const PropertyCase& c : cases)
        ExpectPropertyValues(c);
}

TEST(XevSupportAndShaftReplacement, CharacterVersionAndThreshold)
{
    const auto xev = [](uint8_t storage) {
        // The version is two characters, not two numbers: '2' and '1' become 2.1 with a point put
        // between them.
        return RecordBuilder(214, 0xD6, 7).Bytes("version", 4, {'2', '1'}).Byte("storage", 6, storage).Build();
    };
    const XmlObject record = DecodeRecord(xev(1));
    EXPECT_EQ(record.GetAttribute("name"), "PELKXEVSupportInfo21400D6");
    EXPECT_EQ(Value(record, "SMBIOS214XEVversion"), "2.1");
    EXPECT_EQ(Value(record, "SMBIOS214StorageType"), "ASM NVRAM");
    ExpectPropertyValues({"storage 2", xev(2), "SMBIOS214StorageType", {"Undetermined"}});
    const XmlObject shaft = DecodeRecord(RecordBuilder(215, 0xD7, 6).Byte("not shown", 4, 9).Byte("count", 5, 24));
    EXPECT_EQ(shaft.GetAttribute("name"), "jexaShaftReplacementInfo21500D7");
    // The list holds a single name, which shows that the 9 at offset 4 gives no property of its
    // own.
    EXPECT_EQ(PropertyNames(shaft), std::vector<std::string>{"ECC Warranty Threshold Count for Errors L1&L2 cache"});
    EXPECT_EQ(Value(shaft, "ECC Warranty Threshold Count for Errors L1&L2 cache"), "24");
}

// The ten bytes from 9 to 18 are the version data, whose meaning depends on the format byte at 8.
// The string number defaults to 2, the string 0.0; passing 0 makes a record that names no version
// string.
std::vector<uint8_t> Version(uint16_t firmware, uint8_t format, std::initializer_list<uint8_t> data,
                             uint8_t versionString = 2)
{
    return RecordBuilder(216, 0xD8, 19)
        .Word("firmware type", 4, firmware)
        .Byte("name", 6, 1)
        .Byte("version string", 7, versionString)
        .Byte("format", 8, format)
        .Bytes("version data", 9, data)
        .Strings({"System ROM", "0.0"});
}

TEST(VersionIndicator, FirmwareTypesAndEveryVersionFormat)
{
    // Type 13 is the last firmware type with a text of its own in these checks; 14 is
    // Undetermined, and 0 is Not available.
    const XmlObject record = DecodeRecord(Version(13, 2, {0x21}));
    EXPECT_EQ(record.GetAttribute("name"), "fwVersionIndicator00D8");
    EXPECT_EQ(PropertyNames(record), (std::vector<std::string>{"firmwareType", "firmwareName", "firmwareVersion"}));
    EXPECT_EQ(Value(record, "firmwareType"), "Plenar Storage Battery (Tessacore) Firmware");
    EXPECT_EQ(Value(record, "firmwareName"), "System ROM");
    // Format 1 takes bit 7 of the first byte as the bootleg mark: 85h gives bootleg 5, and 05h
    // gives none. Bit 7 of the second byte is dropped, 92h to 12h. Format 3 reads five
    // little-endian words in hex. Formats 4 and 5 share the bytes 21h C5h but print the last part
    // as 5 and as 45. Format 6 puts the second byte first. In format 7 the year is DEh 07h, 07DEh
    // or 2014, and the bytes 2 and 5 become the additional version 2.05.
    const PropertyCase cases[] = {
        {"type 0", Version(0, 2, {}), "firmwareType", {"Not available"}},
        {"type 14", Version(14, 2, {}), "firmwareType", {"Undetermined"}},
        {"format 0 without a string", Version(1, 0, {}, 0), "firmwareVersion", {}},
        {"format 0 naming 0.0", Version(1, 0, {}), "firmwareVersion", {"N/A"}},
        {"format 1 with the bootleg bit", Version(1, 1, {0x85, 0x12}), "firmwareVersion", {"Version 0x12 Bootleg 0x5"}},
        {"format 1", Version(1, 1, {0x05, 0x92}), "firmwareVersion", {"0x12"}},
        {"format 2", Version(1, 2, {0x2A}), "firmwareVersion", {"2.a"}},
        {"format 3", Version(1, 3, {1, 0, 0x1F, 0, 3, 0, 4, 0, 0xAB, 0}), "firmwareVersion", {"1.1f.3.4.ab"}},
        {"format 4", Version(1, 4, {0x21, 0xC5}), "firmwareVersion", {"2.1.5"}},
        {"format 5", Version(1, 5, {0x21, 0xC5}), "firmwareVersion", {"2.1.45"}},
        {"format 6", Version(1, 6, {3, 1}), "firmwareVersion", {"1.3"}},
        {"format 7", Version(1, 7, {2, 5, 11, 3, 0xDE, 0x07}), "firmwareVersion", {"11/03/2014"}},
        {"format 7 additional", Version(1, 7, {2, 5, 11, 3, 0xDE, 0x07}), "additionalFirmwareVersion", {"2.05"}},
        {"format 8", Version(1, 8, {1, 2}), "firmwareVersion", {}},
        {"format 9", Version(1, 9, {1, 2}), "firmwareVersion", {}},
        {"no additional version but for format 7", Version(1, 6, {3, 1}), "additionalFirmwareVersion", {}},
    };
    for (const PropertyCase& c : cases)
        ExpectPropertyValues(c);
}

TEST(VersionIndicator, FormatsWithoutAVersionSayWhyInTheDebugLog)
{
    // The debug switch is shared by the whole test program, so the previous state is kept and put
    // back for the tests that follow.
    const bool was = ExchangeDebugEnabled(1);
    testing::internal::CaptureStderr();
    // The decoded records are dropped; the calls are made for the lines they write to stderr.
    DecodeRecord(Version(1, 9, {}));
    DecodeRecord(Version(1, 0, {}, 0));
    // Fetching the text also ends the capture. It is done before the checks, which add the whole
    // log to their message when a line is missing.
    const std::string log = testing::internal::GetCapturedStderr();
    SetDebugEnabled(was);
    EXPECT_NE(log.find("Unknown version data format type: 9\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Version data format type 0, Only String format is available\n"), std::string::npos) << log;
}

TEST(ProcessorDiodeOffset, EntriesWithASizeAndTheirSign)
{
    const auto diodes = [](std::size_t length, std::initializer_list<uint8_t> bytes) {
        return RecordBuilder(217, 0xD9, length).Bytes("entries", 4, bytes).Build();
    };
    // An entry is two bytes, of which the second is the offset. The first entry has offset 0 and
    // is skipped, but it keeps its place: the second is still number 2. The first bytes, 11h and
    // 22h, give no property.
    const XmlObject record = DecodeRecord(diodes(8, {0x11, 0x00, 0x22, 0x05}));
    EXPECT_EQ(record.GetAttribute("name"), "PELKProcessorDiodeOffset21700D9");
    EXPECT_EQ(PropertyNames(record), (std::vector<std::string>{"ProcessorNumDiode", "diodeoffset"}));
    EXPECT_EQ(Value(record, "ProcessorNumDiode"), "2");
    EXPECT_EQ(Value(record, "diodeoffset"), "5");
    EXPECT_EQ(Value(record, "diodeoffset", "caption"), "Add Diode Offset Value");
    // Bit 7 is the sign and changes the caption, not the value: 83h is a 3 to subtract.
    EXPECT_EQ(Value(DecodeRecord(diodes(6, {0, 0x83})), "diodeoffset", "caption"), "Subtract Diode Offset Value");
    // The size is the low six bits. 40h has size 0 and is skipped, 3Fh is 63, the largest, and C1h
    // is 1 with the two upper bits left out.
    const PropertyCase cases[] = {
        {"size 0 and size 0 with bit 6", diodes(8, {0, 0x00, 0, 0x40}), "ProcessorNumDiode", {}},
        {"both entries", diodes(8, {0, 0x3F, 0, 0xC1}), "diodeoffset", {"63", "1"}},
        // Length 9 counts three entries; the third's offset byte would lie past the record.
        {"a partial third entry", diodes(9, {0, 1, 0, 2, 0}), "ProcessorNumDiode", {"1", "2"}},
    };
    for (const PropertyCase& c : cases)
        ExpectPropertyValues(c);
}

}  // namespace
