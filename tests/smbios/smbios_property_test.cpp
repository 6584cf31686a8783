/*
 * Pins down the exact attributes that the property writers put into a record element, and the
 * byte-level readers that take numbers out of raw structure data. Each writer appends a child
 * element to an XmlObject; the tests read it back either as a complete ordered attribute list or
 * by property name through the Value helper. The ordered form is compared as a vector of pairs, so
 * a change in attribute order fails as surely as a changed value. The reader checks work on plain
 * byte arrays and need no element.
 */
#include <gtest/gtest.h>

#include <array>

#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosfields.h"
#include "common/smbios/smbiosproperty.h"
#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Attribute names and values of the element's only child, in order.
std::vector<std::pair<std::string, std::string>> OnlyChildAttributes(const XmlObject& parent)
{
    // Counts the children by walking the range, so a writer that adds a second element fails here
    // even when the first one is right.
    EXPECT_EQ(std::distance(parent.ChildrenBegin(), parent.ChildrenEnd()), 1);
    std::vector<std::pair<std::string, std::string>> attributes;
    for (auto it = parent.ChildrenBegin()->AttributesBegin(); it != parent.ChildrenBegin()->AttributesEnd(); ++it)
        attributes.emplace_back(it->GetName(), it->GetValue());
    return attributes;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The expected lists fix where the optional description goes: between value and raw. An empty
// description drops the attribute, while a description of one blank is kept as it is.
TEST(SmbiosProperty, EveryShapeWritesItsAttributesInOrder)
{
    // The hex rows carry the width rules: the 16-bit form keeps the low four digits, so 0x12345
    // gives 2345h, and the 32-bit form pads 0xBEEF to 0000BEEFh. For text, a value made up of
    // whitespace becomes "Not available", but " a " keeps its blanks.
    struct Case {
        const char* what;
        // Captureless lambdas convert to this plain pointer. The typed arguments inside them, such
        // as uint8_t{0} or std::string("v"), choose the overload under test, so a bare literal
        // there could test another one.
        void (*write)(XmlObject&);
        Attributes expected;
    } cases[] = {
        {"8-bit number",
         [](XmlObject& e) { AddSmbiosProperty(e, "n", "C", uint8_t{0}); },
         {{"name", "n"}, {"caption", "C"}, {"value", "0"}, {"raw", "Not available"}}},
        {"32-bit all ones",
         [](XmlObject& e) { AddSmbiosProperty(e, "n", "C", uint32_t{0xFFFFFFFF}); },
         {{"name", "n"}, {"caption", "C"}, {"value", "4294967295"}, {"raw", "Not available"}}},
        {"blank text",
         [](XmlObject& e) { AddSmbiosProperty(e, "n", "C", std::string(" \t\r\n")); },
         {{"name", "n"}, {"caption", "C"}, {"value", "Not available"}, {"raw", "Not available"}}},
        {"text kept with its blanks",
         [](XmlObject& e) { AddSmbiosProperty(e, "n", "C", std::string(" a ")); },
         {{"name", "n"}, {"caption", "C"}, {"value", " a "}, {"raw", "Not available"}}},
        {"text with number raw",
         [](XmlObject& e) { AddSmbiosProperty(e, "n", "C", std::string("v"), uint16_t{7}); },
         {{"name", "n"}, {"caption", "C"}, {"value", "v"}, {"raw", "7"}}},
        {"text with text raw",
         [](XmlObject& e) { AddSmbiosProperty(e, "n", "C", std::string("v"), std::string("r")); },
         {{"name", "n"}, {"caption", "C"}, {"value", "v"}, {"raw", "r"}}},
        {"number with description",
         [](XmlObject& e) { AddSmbiosProperty(e, "n", "C", "D", uint8_t{200}, std::string()); },
         {{"name", "n"}, {"caption", "C"}, {"value", "200"}, {"description", "D"}, {"raw", "Not available"}}},
        {"empty description left out",
         [](XmlObject& e) { AddSmbiosProperty(e, "n", "C", "", std::string("v"), std::string("r")); },
         {{"name", "n"}, {"caption", "C"}, {"value", "v"}, {"raw", "r"}}},
        {"blank description kept",
         [](XmlObject& e) { AddSmbiosProperty(e, "n", "C", " ", std::string("v"), uint32_t{1}); },
         {{"name", "n"}, {"caption", "C"}, {"value", "v"}, {"description", " "}, {"raw", "1"}}},
        {"hex 16",
         [](XmlObject& e) { AddHex16Property(e, "n", "C", 0x12345); },
         {{"name", "n"}, {"caption", "C"}, {"value", "2345h"}, {"raw", "Not available"}}},
        {"hex 32",
         [](XmlObject& e) { AddHex32Property(e, "n", "C", 0xBEEF); },
         {{"name", "n"}, {"caption", "C"}, {"value", "0000BEEFh"}, {"raw", "Not available"}}},
        {"hex 64",
         [](XmlObject& e) { AddHex64Property(e, "n", "C", 0x8000000000000ABCull); },
         {{"name", "n"}, {"caption", "C"}, {"value", "8000000000000ABCh"}, {"raw", "Not available"}}},
    };
    for (const Case& c : cases) {
        // A new record for each case, because OnlyChildAttributes expects exactly one child.
        XmlObject record;
        c.write(record);
        EXPECT_EQ(OnlyChildAttributes(record), c.expected) << c.what;
        EXPECT_EQ(record.ChildrenBegin()->GetName(), "property") << c.what;
    }
}

TEST(SmbiosProperty, IndexedFormShowsTheEntryOrUndeterminedWithTheIndexAsRaw)
{
    // Entry 0 is empty on purpose: it is a valid index whose text is blank, which must look
    // different from an index outside the table.
    const std::array<std::string, 3> table = {"", "One", "Two"};
    XmlObject record;
    AddIndexedProperty(record, "a", "C", table, 2);
    AddIndexedProperty(record, "b", "C", table, 0);
    // 3 equals the table's size, so it is the first index out of range; the raw attribute still
    // tells which index was asked for.
    AddIndexedProperty(record, "c", "C", table, 3);
    EXPECT_EQ(Value(record, "a"), "Two");
    EXPECT_EQ(Value(record, "a", "raw"), "2");
    EXPECT_EQ(Value(record, "b"), "Not available");
    EXPECT_EQ(Value(record, "b", "raw"), "0");
    EXPECT_EQ(Value(record, "c"), "Undetermined");
    EXPECT_EQ(Value(record, "c", "raw"), "3");
}

TEST(SmbiosFields, ReadersAreLittleEndianAndNeedNoAlignment)
{
    // The leading 0xFF would show up in a result if a reader ignored its offset. From offset 1 the
    // bytes 01 02 give 0x0201, the lower address holding the lower byte.
    const uint8_t bytes[] = {0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(ReadU16(bytes, 1), 0x0201);
    EXPECT_EQ(ReadU32(bytes, 1), 0x04030201u);
    EXPECT_EQ(ReadU64(bytes, 1), 0x0807060504030201ull);
    uint8_t reversed[] = {1, 2, 3, 4, 5};
    // An odd count also covers the middle byte, which stays in place.
    ReverseBytes(reversed, 5);
    EXPECT_EQ(std::vector<uint8_t>(reversed, reversed + 5), (std::vector<uint8_t>{5, 4, 3, 2, 1}));
    EXPECT_TRUE(BeginsWithAlphanumeric("9x"));
    EXPECT_TRUE(BeginsWithAlphanumeric("z"));
    // Just the first character counts: the empty string has none, and " A" fails although a letter
    // follows.
    EXPECT_FALSE(BeginsWithAlphanumeric(""));
    EXPECT_FALSE(BeginsWithAlphanumeric(" A"));
    EXPECT_FALSE(BeginsWithAlphanumeric("-A"));
}

}  // namespace
