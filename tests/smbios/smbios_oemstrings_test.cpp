// OEM strings, BIOS language and system boot records.
#include <gtest/gtest.h>

#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Decodes hand-built structures of types 11, 13 and 32 and checks the record names, the properties
// and the fallback texts for strings that do not exist. Concatenated joins several structures into
// one table, so that a test can see whether a skipped structure disturbs its neighbours. Language
// builds a type 13 structure with three fixed strings and a chosen count and current-language
// number.
std::vector<uint8_t> Concatenated(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

TEST(ProductId, OnlyAStructureDeclaringOneStringGetsARecord)
{
    // The field byte is the declared number of strings, and it must be 1 for a record to appear.
    // The handle 29h becomes the suffix of the record name.
    const XmlObject record = DecodeRecord(Structure(11, 0x29, {1}, {"IBM ThinkPad Embedded Controller"}));
    EXPECT_EQ(record.GetAttribute("name"), "productID0029");
    EXPECT_EQ(PropertyNames(record), std::vector<std::string>{"productID"});
    EXPECT_EQ(Value(record, "productID"), "IBM ThinkPad Embedded Controller");
    // Declared once but without strings.
    EXPECT_EQ(Value(DecodeRecord(Structure(11, 1, {1})), "productID"), "Not available");

    // The declared count decides, not the strings held: the last case has exactly one string but
    // claims five, and is skipped too.
    const struct Case {
        const char* what;
        uint8_t count;
        std::vector<std::string> strings;
    } skipped[] = {
        {"two strings", 2, {"a", "b"}},
        {"none", 0, {}},
        {"a count claiming more than the one string", 5, {"only"}},
    };
    for (const Case& c : skipped) {
        // Structures of types 2 and 3 stand on either side, so exactly two records in this order
        // show that the middle one was dropped and decoding went on after it.
        const XmlObject root =
            Decode(Concatenated({Structure(2, 1, {}), Structure(11, 2, {c.count}, c.strings), Structure(3, 3, {})}));
        const std::vector<const XmlObject*> records = Records(root);
        // This must be an ASSERT, because the next lines index both records.
        ASSERT_EQ(records.size(), 2u) << c.what;
        EXPECT_EQ(records[0]->GetAttribute("type"), "2") << c.what;
        EXPECT_EQ(records[1]->GetAttribute("type"), "3") << c.what;
    }
}

std::vector<uint8_t> Language(uint8_t installable, uint8_t current)
{
    // Eighteen field bytes cover offsets 4 to 15h, so the structure is 16h bytes long and the
    // current-language byte is its last.
    std::vector<uint8_t> f(0x12, 0);
    f[0] = installable;
    // Subtracting the four header bytes turns the structure offset 15h into the vector index 17.
    f[0x15 - 4] = current;
    return Structure(13, 0x1D, f, {"en|US|iso8859-1", "fr|CA|iso8859-1", "de|DE|iso8859-1"});
}

TEST(BiosLanguage, InstallableCountAndCurrentLanguage)
{
    // The current language is a string number counted from 1, so 2 selects the French entry. Both
    // 0 and 9 select nothing among three strings. The count is independent of this and is passed
    // through unchecked.
    const struct Case {
        uint8_t installable, current;
        const char* count;
        const char* language;
    } cases[] = {
        {3, 2, "3", "fr|CA|iso8859-1"},
        {1, 0, "1", "Not available"},
        // More languages claimed than strings held: the count is shown as claimed.
        {200, 9, "200", "Not available"},
    };
    for (const Case& c : cases) {
        const XmlObject record = DecodeRecord(Language(c.installable, c.current));
        EXPECT_EQ(record.GetAttribute("name"), "biosLanguage001D");
        EXPECT_EQ(PropertyNames(record), (std::vector<std::string>{"installableLanguages", "currentLanguage"}));
        EXPECT_EQ(Value(record, "installableLanguages"), c.count);
        EXPECT_EQ(Value(record, "currentLanguage"), c.language);
    }
    // A structure too short for the current-language byte reads it as no string.
    EXPECT_EQ(Value(DecodeRecord(Structure(13, 1, {1, 0}, {"en"})), "currentLanguage"), "Not available");
}

// The status is the byte at offset 0Ah. Code 09h is still named, as "Reserved", while 0Ah and 80h
// lie past the named codes and read "Undetermined".
TEST(SystemBoot, StatusCodes)
{
    const std::pair<uint8_t, const char*> cases[] = {
        {0x00, "No Error"},     {0x08, "Watchdog Expired Reboot"}, {0x09, "Reserved"}, {0x0A, "Undetermined"},
        {0x80, "Undetermined"},
    };
    for (auto [code, text] : cases) {
        // Seven field bytes cover offsets 4 to 0Ah, which makes f[6] the status byte at the very
        // end of the structure.
        std::vector<uint8_t> f(7, 0);
        f[6] = code;
        const XmlObject record = DecodeRecord(Structure(32, 0x0C, f));
        EXPECT_EQ(record.GetAttribute("name"), "SystemBootInfo000C");
        EXPECT_EQ(Value(record, "BootStatus"), text);
        // The raw attribute keeps the code in decimal even where the text is undetermined, so 80h
        // gives "128".
        EXPECT_EQ(Value(record, "BootStatus", "raw"), std::to_string(code));
    }
}

}  // namespace
