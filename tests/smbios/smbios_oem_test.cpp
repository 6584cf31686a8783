// The maker's records 193 to 198.
#include <gtest/gtest.h>

#include <fstream>

#include "smbios_test_util.h"
#include "support/elements.h"
#include "support/freshprocess.h"

using namespace smbiostest;

namespace {

// Builds maker-specific SMBIOS structures of types 193 to 198 byte by byte, decodes them and
// compares the resulting property names, values and attributes. OtherRom makes the type 193
// structure at a chosen length, and WithPalWords patches revision words into it. A structure's
// length counts a four-byte header, so a vector of field bytes starts at offset 4 and is four
// bytes shorter than that length. The factory mode test depends on a file in the working
// directory, so it runs in a process of its own.
std::vector<uint8_t> OtherRom(std::size_t length, const std::string& powerPic = "1.2")
{
    // The bytes after the first are string numbers 1 to 5, pointing into the list passed to
    // Structure below.
    std::vector<uint8_t> f = {1, 1, 2, 3, 4, 5};
    // resize cuts as well as pads: length 8 keeps only {1, 1, 2, 3}, while length 28 gives 24
    // bytes with zeros after the sixth. The length must be at least 4, or the unsigned subtraction
    // wraps.
    f.resize(length - 4, 0);
    return Structure(193, 0x10, f, {"Redundant", "Bootblock", "File", "Date", powerPic});
}

TEST(OtherRomInfo, LaterFieldsNeedLongerRecords)
{
    const std::vector<std::string> base = {"Length", "RedROMInstalled", "RedRomDate", "BootBlockRomDate"};
    EXPECT_EQ(PropertyNames(DecodeRecord(OtherRom(8))), base);
    std::vector<std::string> nine = base;
    // Both names arrive together at length 9, the first length that holds the byte with string
    // number 4, "Date".
    nine.insert(nine.end(), {"OemBinaryFilename", "OemBinaryDate"});
    EXPECT_EQ(PropertyNames(DecodeRecord(OtherRom(9))), nine);
    std::vector<std::string> ten = nine;
    ten.push_back("PowerPicRevision");
    const XmlObject record = DecodeRecord(OtherRom(10));
    EXPECT_EQ(PropertyNames(record), ten);
    // The record name ends in the structure's handle, 0x10, as four hex digits, whereas the Length
    // property is decimal.
    EXPECT_EQ(record.GetAttribute("name"), "OtherRomInfo0010");
    EXPECT_EQ(Value(record, "Length"), "10");
    EXPECT_EQ(Value(record, "RedROMInstalled"), "1");
    EXPECT_EQ(Value(record, "RedRomDate"), "Redundant");
    EXPECT_EQ(Value(record, "OemBinaryDate"), "Date");
    EXPECT_EQ(Value(record, "PowerPicRevision"), "1.2");
}

TEST(OtherRomInfo, PowerControllerRevisionZeroIsNotAvailable)
{
    // The capital A matters: this text replaces a revision of "0.0" and differs from the "Not
    // available" shown elsewhere for a missing string.
    EXPECT_EQ(Value(DecodeRecord(OtherRom(10, "0.0")), "PowerPicRevision"), "Not Available");
    EXPECT_EQ(Value(DecodeRecord(OtherRom(10, "")), "PowerPicRevision"), "Not available");
}

// The indices below count from the start of the whole structure, header included, so bytes[12] is
// what OtherRom knows as f[8]. The length must be at least 24 for bytes[23] to lie among the
// fields. The other revision words stay zero.
std::vector<uint8_t> WithPalWords(std::size_t length)
{
    std::vector<uint8_t> bytes = OtherRom(length);
    bytes[12] = 0x05;  // second word 0105h
    bytes[13] = 0x01;
    bytes[23] = 2;  // its caption: string 2
    return bytes;
}

TEST(OtherRomInfo, PalRevisionsOutsideFactoryModeAreNotShown)
{
    // The same 28-byte record does show PALRevision2 in the next test, so only the missing factory
    // setting can hide it here.
    EXPECT_TRUE(Properties(DecodeRecord(WithPalWords(28)), "PALRevision2").empty());
}

TEST(OtherRomInfo, PalRevisionsInFactoryModeOnlyForTheirNonZeroWordsOf28ByteRecords)
{
    // The separate process keeps the directory change and the factory setting away from the other
    // tests, one of which expects no PAL revisions.
    InFreshProcess([] {
        EnterScratchDirectory("smbios-factory");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the first decode. The relative name needs the scratch directory to be entered
        // first.
        std::ofstream("diagconfig.xml") << "<diagconfig><factory/></diagconfig>\n";
        const XmlObject record = DecodeRecord(WithPalWords(28));
        const std::vector<std::string> names = PropertyNames(record);
        // Seven names as for a 10-byte record, plus one revision. The words left at zero add
        // nothing.
        EXPECT_EQ(names.size(), 8u);
        EXPECT_EQ(LastOf(names), "PALRevision2");
        // Only the low byte of the word 0105h appears in the value.
        EXPECT_EQ(Value(record, "PALRevision2"), "0x05");
        EXPECT_EQ(Value(record, "PALRevision2", "caption"), "Bootblock");
        // The length has to match: a record two bytes longer, with the same word set, shows no
        // revision.
        EXPECT_TRUE(Properties(DecodeRecord(WithPalWords(30)), "PALRevision2").empty()) << "a 30-byte record";
    });
}

TEST(SuperIo, FlagBitsAreEnabledOrDisabled)
{
    // 05h is 0101b, so bits 0 and 2 are set and bits 1 and 3 are clear, which makes the four flags
    // alternate.
    const XmlObject record = DecodeRecord(Structure(194, 1, {0x05}));
    EXPECT_EQ(Value(record, "SerialAEnabled"), "Enabled");
    EXPECT_EQ(Value(record, "SerialBEnabled"), "Disabled");
    EXPECT_EQ(Value(record, "ParallelEnabled"), "Enabled");
    EXPECT_EQ(Value(record, "FloppyEnabled"), "Disabled");
}

TEST(ServerSystemId, IdIsElevenCharactersFromTheSixth)
{
    // The first five characters are skipped and at most eleven follow: the first text loses
    // "ABCDE" and "YZ". A shorter rest is taken as it is, and a text of exactly five characters
    // leaves nothing to show.
    struct Case {
        std::string text;
        std::string id;
    } cases[] = {
        {"ABCDE0123456789XYZ", "0123456789X"},
        {"ABCDE0123456789X", "0123456789X"},
        {"ABCDE012", "012"},
        {"ABCDE", "Not available"},
    };
    for (const Case& c : cases) {
        const XmlObject root = Decode(Structure(195, 2, {1}, {c.text}));
        EXPECT_EQ(root.GetValue("structure[@type='195']/property[@name='ServerSystemID']/@value"), c.id) << c.text;
    }
    // String number 3 does not exist in a structure with one string, so the ten characters of that
    // string are not used instead.
    EXPECT_EQ(Value(DecodeRecord(Structure(195, 2, {3}, {"ABCDEFGHIJ"})), "ServerSystemID"), "Not available");
    EXPECT_EQ(DecodeRecord(Structure(195, 2, {1}, {"x"})).GetAttribute("name"), "ServerSystemID0002");
}

TEST(OemSystemInformation, LcdFieldsFromOneByte)
{
    // With all bits set, type and revision both read 7, so each takes three bits. Presence and
    // alert suppression take one bit each, which fills the byte.
    const XmlObject all = DecodeRecord(Structure(196, 3, {0xFF}));
    EXPECT_EQ(Value(all, "LcdPresent"), "LCD present");
    EXPECT_EQ(Value(all, "LCDType"), "Reserved LCD type");
    EXPECT_EQ(Value(all, "LCDType", "raw"), "7");
    EXPECT_EQ(Value(all, "LcdRevision"), "7");
    EXPECT_EQ(Value(all, "LcdAlertSuppression"), "LCD Alert Suppression support");
    // 02h sets a single bit, which belongs to the type. The type is still named although the LCD
    // is reported as not present.
    const XmlObject none = DecodeRecord(Structure(196, 3, {0x02}));
    EXPECT_EQ(Value(none, "LcdPresent"), "LCD not present or not supported");
    EXPECT_EQ(Value(none, "LCDType"), "4x16 LCD");
    EXPECT_EQ(Value(none, "LcdRevision"), "0");
    EXPECT_EQ(Value(none, "LcdAlertSuppression"), "LCD Suppression not supported");
}

TEST(OemProcessorInformation, HandlesStatusAndDesignators)
{
    // The Type 4 handle is a word stored low byte first, so 04 00 reads 0004h. Status 2 has no
    // name of its own and shows as undetermined with its raw code. Of the two designators, 255
    // means not used, while 254 is still an ordinary number.
    const XmlObject record = DecodeRecord(Structure(197, 0x0ABC, {0x04, 0x00, 9, 2, 255, 254}));
    EXPECT_EQ(Value(record, "VeltroProcessorInformationHandle"), "0ABCh");
    EXPECT_EQ(Value(record, "VeltroProcessorInformationType4Handle"), "0004h");
    EXPECT_EQ(Value(record, "VeltroProcessorAPICId"), "9");
    EXPECT_EQ(Value(record, "VeltroProcessorOEMStatus"), "Undetermined");
    EXPECT_EQ(Value(record, "VeltroProcessorOEMStatus", "raw"), "2");
    EXPECT_EQ(Value(record, "VeltroProcessorPhysicalSlotDesignator"), "Not Used");
    EXPECT_EQ(Value(record, "VeltroProcessorPhysicalSocketDesignator"), "254");
    EXPECT_EQ(Value(DecodeRecord(Structure(197, 1, {0, 0, 0, 1, 0, 0})), "VeltroProcessorOEMStatus"),
              "Bootstrap Processor");
}

TEST(ManagementAgentInformation, FlagsThresholdsAndSystemType)
{
    // flags, reserved, threshold word, interval word, system type
    const XmlObject record = DecodeRecord(Structure(198, 4, {0x15, 0, 0x34, 0x12, 0x3C, 0x00, 2}));
    // The flag byte 15h is 10101b: the first and fifth flags, bits 0 and 4, read "Yes" and the
    // second, bit 1, reads "No".
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"PowerOnPasswordSupported", "NetworkServerModeSupported",
                                        "FloppyBootDisableSupported", "QuickBlankSupported", "QuickLockSupported",
                                        "ECCErrorThreshold", "ECCWarrantyThresholdInterval", "SystemType"}));
    EXPECT_EQ(Value(record, "PowerOnPasswordSupported"), "Yes");
    EXPECT_EQ(Value(record, "NetworkServerModeSupported"), "No");
    EXPECT_EQ(Value(record, "QuickLockSupported"), "Yes");
    // The bytes 34 12 form 1234h, which is 4660 in decimal. The interval 3C 00 gives 60 in the
    // same way.
    EXPECT_EQ(Value(record, "ECCErrorThreshold"), "4660");
    EXPECT_EQ(Value(record, "ECCWarrantyThresholdInterval"), "60");
    EXPECT_EQ(Value(record, "SystemType"), "Workstation");
    EXPECT_EQ(Value(record, "SystemType", "raw"), "2");
    // Six field bytes end just before the system type. The 9 is the high byte of the interval word
    // and is not taken for the type, which comes out as "Server".
    EXPECT_EQ(Value(DecodeRecord(Structure(198, 4, {0, 0, 0, 0, 0, 9})), "SystemType"), "Server");
    EXPECT_EQ(Value(DecodeRecord(Structure(198, 4, {0, 0, 0, 0, 0, 0, 5})), "SystemType"), "Reserved");
}

}  // namespace
