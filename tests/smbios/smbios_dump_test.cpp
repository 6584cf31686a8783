/*
 * Checks the hex dump that decoded records carry and the formatting of numbers through translated
 * patterns. Small structures are built byte by byte, decoded into a document, and their dump lines
 * compared as pairs of caption and value. The dump covers the whole structure, strings and closing
 * zeros included, and its captions carry the offset in hex, which is where the number patterns
 * come in.
 */
#include <gtest/gtest.h>

#include "common/smbios/smbiosrecord.h"
#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Pairs the caption, which holds the offset, with the bytes of each line, in document order, so
// one comparison covers count, order and text.
std::vector<std::pair<std::string, std::string>> DumpLines(const XmlObject& record)
{
    std::vector<std::pair<std::string, std::string>> lines;
    for (const XmlObject* p : Properties(record, "SmbiosStructureData"))
        lines.emplace_back(p->GetAttribute("caption"), p->GetAttribute("value"));
    return lines;
}

TEST(SmbiosDump, LinesOfEightBytesPaddedWithDashes)
{
    // The third case adds up to 17 bytes: 4 of header, 7 of fields, 3 for "ab" and 2 for "c" with
    // their zeros, and 1 closing zero. That makes two full lines and a third with one byte and
    // seven dashes. The handle 0102h appears as "02 01", low byte first.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::pair<std::string, std::string>> lines;
    } cases[] = {
        {"length 5, no strings",
         Structure(0xFA, 0x0102, {0x99}),
         {{"SMBIOS Structure Data at offset 0x0:", "FA 05 02 01 99 00 00 -- "}}},
        {"exactly 16 bytes",
         Structure(40, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         {{"SMBIOS Structure Data at offset 0x0:", "28 0E 01 00 01 02 03 04 "},
          {"SMBIOS Structure Data at offset 0x8:", "05 06 07 08 09 0A 00 00 "}}},
        {"17 bytes through the strings",
         Structure(40, 1, {0, 0, 0, 0, 0, 0, 0}, {"ab", "c"}),
         {{"SMBIOS Structure Data at offset 0x0:", "28 0B 01 00 00 00 00 00 "},
          {"SMBIOS Structure Data at offset 0x8:", "00 00 00 61 62 00 63 00 "},
          {"SMBIOS Structure Data at offset 0x10:", "00 -- -- -- -- -- -- -- "}}},
    };
    for (const Case& c : cases) {
        const XmlObject root = Decode(c.bytes);
        const std::vector<const XmlObject*> records = Records(root);
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(DumpLines(*records[0]), c.lines) << c.what;
    }
}

TEST(SmbiosDump, RecordOfATypeWithoutDecoderIsNamedByItsType)
{
    // With no fields and no strings the structure is 4 header bytes and 2 zeros, so a single line
    // holds it. The handle 0042h goes into the name as four hex digits, the type into the caption
    // in decimal.
    for (uint8_t type : {uint8_t{40}, uint8_t{127}, uint8_t{250}}) {
        const XmlObject root = Decode(Structure(type, 0x0042, {}));
        const std::vector<const XmlObject*> records = Records(root);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->GetAttribute("name"), "SMBSTRUCT0042");
        EXPECT_EQ(records[0]->GetAttribute("type"), std::to_string(type));
        EXPECT_EQ(records[0]->GetAttribute("caption"), "SMBIOS Structure Type " + std::to_string(type));
        const std::vector<const XmlObject*> lines = Properties(*records[0], "SmbiosStructureData");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->GetAttribute("description"), "Raw hex dump of unrecognized SMBIOS entry");
        EXPECT_EQ(lines[0]->GetAttribute("raw"), "Not available");
    }
}

TEST(TranslatedNumberFormat, PlainAndGeneralPatternsAndOnesThatDoNotRead)
{
    // The number 431 is 1AFh. It fills the first conversion only, so a second one comes out empty,
    // as in "431% of ", while a pattern that cannot be read, such as "100%", comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {{"offset 0x%X:", "offset 0x1AF:"},
                                                         {"offset 0x%x:", "offset 0x1af:"},
                                                         {"%d bytes", "431 bytes"},
                                                         {"%u", "431"},
                                                         {"no number", "no number"},
                                                         {"%5d|", "  431|"},
                                                         {"%d%% of %d", "431% of "},
                                                         {"%s!", "431!"},
                                                         {"100%", "100%"},
                                                         {"%", "%"},
                                                         {"%d %d", "431 "},
                                                         {"%1$d", "431"}};
    for (const auto& [pattern, text] : cases) {
        TranslatedNumberFormat format(pattern);
        EXPECT_EQ(format(431), text) << pattern;
        // The second call on the same object shows that nothing of the first result is left in it.
        EXPECT_EQ(format(431), text) << pattern << " again";
        EXPECT_EQ(FormatTranslatedNumber(pattern, 431), text) << pattern;
    }
}

}  // namespace
