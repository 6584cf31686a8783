// The option-card test's tables: the functions of a summary in numbered slots, the
// cards of an input file, and the match of an expected card with a present function.
#include <gtest/gtest.h>

#include "common/foundation/pmrerror.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "pci/optioncardvertest.h"

namespace {

using Entry = OptionCardVerTest::Entry;

// The slot is printed in decimal, but PresentEntries reads slotNumber as hexadecimal. Function(10,
// "1000") therefore comes back as slot 0x10, while slots 1 to 9 read the same either way.
std::string Function(int slot, const char* vendor = "8086")
{
    return FormatString(
        "<structure><property name='vendorID' value='%s'/><property name='deviceID' value='10D3'/>"
        "<property name='subVendorID' value='103C'/><property name='subsystemID' value='3250'/>"
        "<property name='slotNumber' value='%d'/></structure>",
        vendor, slot);
}

TEST(OptionCards, EveryFunctionInANumberedSlotIsPresentHoweverMany)
{
    std::string summary = "<pciSummary>" + Function(0) + Function(10, "1000");
    // 1 + i % 9 keeps the sixty fillers in slots 1 to 9. Function(0) is in no numbered slot and
    // drops out, so the total is the card in slot 10, the 60 fillers and the last card: 62.
    for (int i = 0; i < 60; ++i)
        summary += Function(1 + i % 9);
    summary += Function(3, "10DE") + "</pciSummary>";
    const std::vector<Entry> present = OptionCardVerTest::PresentEntries(XmlObject(summary));
    ASSERT_EQ(present.size(), 62u);
    EXPECT_EQ(present.front(), (Entry{0x1000, 0x10D3, 0x103C, 0x3250, 0x10}));  // slot text read as hexadecimal
    // The card past the 50th function is there too.
    const Entry last{0x10DE, 0x10D3, 0x103C, 0x3250, 3};
    EXPECT_EQ(present.back(), last);
    // 0xFFFF in an expected field accepts any value, so here the vendor and the slot alone decide.
    EXPECT_TRUE(OptionCardVerTest::Matches({0x10DE, 0xFFFF, 0xFFFF, 0xFFFF, 3}, last));
}

TEST(OptionCards, AnExpectedCardMatchesOnEveryFieldItNames)
{
    const Entry present{0x8086, 0x10D3, 0x103C, 0x3250, 4};
    // The four rows that must not match each spoil one field of the present card: slot 5 for 4,
    // device 10D4 for 10D3, subvendor 103D for 103C and subsystem 3251 for 3250.
    const struct {
        Entry expected;
        bool matches;
    } cases[] = {
        {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, true},  {{0x8086, 0x10D3, 0x103C, 0x3250, 4}, true},
        {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 4}, true},       {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 5}, false},
        {{0x8086, 0x10D4, 0xFFFF, 0xFFFF, 4}, false},      {{0xFFFF, 0xFFFF, 0x103D, 0xFFFF, 0xFFFF}, false},
        {{0xFFFF, 0xFFFF, 0xFFFF, 0x3251, 0xFFFF}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionCardVerTest::Matches(c.expected, present), c.matches) << c.expected[0] << " " << c.expected[4];
}

TEST(OptionCards, TheInputFileGivesOneEntryPerCard)
{
    // Element names match in either case, and text that is no hexadecimal number, such as xyz,
    // leaves its field at 0xFFFF. Several PCIINFO merge into one entry: in the last row vendor
    // 1000 stays from the first, slot 3 replaces 2 and device 0x72 comes from the third.
    const struct {
        const char* file;
        std::vector<Entry> entries;
    } cases[] = {
        {"<cards/>", {}},
        {"<cards><OPTION_CARD/><Option_Card><PCIINFO/></Option_Card><other/></cards>",
         {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}}},
        {"<cards><OPTION_CARD><PCIINFO vendorID='10de' deviceID='' subVendorID='FFFF' subsystemID='xyz' "
         "slotNumber='1A'/></OPTION_CARD></cards>",
         {{0x10DE, 0xFFFF, 0xFFFF, 0xFFFF, 0x1A}}},
        {"<cards><OPTION_CARD><PCIINFO vendorID='1000' slotNumber='2'/><PCIINFO slotNumber='3'/><PCIINFO "
         "deviceID='72'/></OPTION_CARD></cards>",
         {{0x1000, 0x72, 0xFFFF, 0xFFFF, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionCardVerTest::ExpectedEntries(XmlObject(c.file)), c.entries) << c.file;

    std::string fifty = "<cards>";
    for (int i = 0; i < 50; ++i)
        fifty += "<OPTION_CARD/>";
    EXPECT_EQ(OptionCardVerTest::ExpectedEntries(XmlObject(fifty + "</cards>")).size(), 50u);
    // Fifty cards are still accepted above. The 51st, spelled in lower case, counts as well and
    // must throw, so reaching ADD_FAILURE means the limit was not applied.
    try {
        OptionCardVerTest::ExpectedEntries(XmlObject(fifty + "<option_card/></cards>"));
        ADD_FAILURE() << "51 cards taken";
    } catch (const PmrError& error) {
        EXPECT_EQ(error.caption, "The Input File lists more than 50 option cards");
    }
}

}  // namespace
