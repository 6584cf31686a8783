/*
 * Tests the two lowest layers of decoding: splitting a string set into numbered strings, and
 * finding one structure in a table and reading its fields. A string table is filled by Parse,
 * which returns how many bytes the set took, and is then read by string number. LocateSmbiosStruct
 * checks the header and length first and gives back the record with its strings, or a reason text
 * on failure. Field reads are bounded by the structure's own length, not by the bytes that follow.
 */
#include <gtest/gtest.h>

#include "common/smbios/smbiosstringtable.h"
#include "common/smbios/smbiosstruct.h"
#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Lets a braced list be passed where a span is wanted. The span does not own the bytes, so with a
// temporary vector it may be used only within the same expression.
std::span<const uint8_t> Bytes(const std::vector<uint8_t>& v)
{
    return v;
}

TEST(SmbiosStringTable, StringsAreNumberedFromOneWithTrailingSpacesRemoved)
{
    // The explicit size keeps the zeros inside the literal and takes in its own terminator as byte
    // 20. Parse must stop after 19, at the set's second zero. The string of three spaces becomes
    // empty but still uses up number 2, so "Tab" stays number 3.
    const std::string set("Vendor  \0   \0Tab\t\0\0", 20);
    SmbiosStringTable strings;
    EXPECT_EQ(strings.Parse(std::span(reinterpret_cast<const uint8_t*>(set.data()), set.size())), 19u);
    EXPECT_EQ(strings[0], "");
    EXPECT_EQ(strings[1], "Vendor");
    EXPECT_EQ(strings[2], "");
    EXPECT_EQ(strings[3], "Tab\t");
    EXPECT_EQ(strings[4], "");
    EXPECT_EQ(strings[255], "");
    EXPECT_EQ(strings.NextSlot(), 4);
}

TEST(SmbiosStringTable, AnEmptySetIsTwoZeroBytesAndACutSetEndsWithTheBytesGiven)
{
    SmbiosStringTable empty;
    EXPECT_EQ(empty.Parse(Bytes({0, 0, 0x41})), 2u);
    EXPECT_EQ(empty.NextSlot(), 1);
    const struct {
        const char* what;
        std::vector<uint8_t> set;
        int nextSlot;
        std::string first, second;
    } cases[] = {
        {"a string, then one cut at its first byte", {'A', 'B', 0, 'C'}, 2, "AB", ""},
        {"one string cut, its last byte not looked at", {'A', 'B', 'C'}, 1, "AB", ""},
        {"a string ended, the set's end cut", {'A', 'B', 0}, 1, "AB", ""},
        {"a string, then one cut", {'A', 0, 'C', 'D', 'E'}, 2, "A", "CD"},
        {"a single zero", {0}, 1, "", ""},
        {"nothing", {}, 1, "", ""},
    };
    // When the set is cut, the last byte given is never taken as text: {'A','B','C'} yields "AB".
    // A string cut this way can be read by its number, but NextSlot does not count it, hence 1
    // there and 2 after a completed "A".
    for (const auto& c : cases) {
        SmbiosStringTable strings;
        EXPECT_EQ(strings.Parse(c.set), c.set.size()) << c.what;
        EXPECT_EQ(strings.NextSlot(), c.nextSlot) << c.what;
        EXPECT_EQ(strings[1], c.first) << c.what;
        EXPECT_EQ(strings[2], c.second) << c.what;
        EXPECT_EQ(strings[3], "") << c.what;
    }
}

TEST(SmbiosStringTable, StringsPastTheLastSlotAreSkippedButTheSetEndsWhereItEnds)
{
    std::vector<uint8_t> set;
    // String numbers are one byte, so 255 is the highest slot. Parse must still consume all 300
    // strings and the final zero, 601 bytes, or the next structure would be looked for in the
    // middle of this set.
    for (int i = 1; i <= 300; ++i) {
        set.push_back('a' + i % 26);
        set.push_back(0);
    }
    set.push_back(0);
    SmbiosStringTable strings;
    EXPECT_EQ(strings.Parse(set), set.size());
    EXPECT_EQ(strings.NextSlot(), 256);
    EXPECT_EQ(strings[255], std::string(1, static_cast<char>('a' + 255 % 26)));
}

TEST(SmbiosStruct, FieldReadsStopAtTheFormattedArea)
{
    // Length 6: the word at 4 is inside, the byte at 6 is already the string set.
    const std::vector<uint8_t> bytes = Structure(0x42, 0x1234, {0xCD, 0xAB}, {"x"});
    std::string reason;
    const auto found = LocateSmbiosStruct(bytes, 0, reason);
    ASSERT_TRUE(found.has_value()) << reason;
    const SmbiosStruct& s = found->record;
    EXPECT_EQ(s.Type(), 0x42);
    EXPECT_EQ(s.Handle(), 0x1234);
    EXPECT_EQ(s.Word(4), 0xABCD);
    EXPECT_EQ(s.Byte(5), 0xAB);
    EXPECT_EQ(s.Byte(6), 0);  // 'x' of the string set is not a field
    // The word's low byte is inside but its high byte is not, and the result is 0, not a partial
    // 0x00AB. The wider reads below follow the same rule.
    EXPECT_EQ(s.Word(5), 0);
    EXPECT_EQ(s.Dword(4), 0u);
    EXPECT_EQ(s.Qword(0), 0u);
    EXPECT_EQ(s.Whole().size(), bytes.size());
    EXPECT_EQ(found->strings[1], "x");
}

TEST(SmbiosStruct, BytesThatAreNotAWholeStructureAreRefusedWithAReason)
{
    // This structure is 10 bytes long, so the offset used below, 13, lies beyond the table and not
    // merely at its end.
    const std::vector<uint8_t> good = Structure(1, 1, {0, 0, 0, 0});
    struct Case {
        const char* what;
        std::vector<uint8_t> table;
        std::size_t offset;
        const char* reason;
    } cases[] = {
        {"header cut", {1, 8, 0}, 0, "header runs past"},
        {"offset past the end", good, good.size() + 3, "header runs past"},
        {"length below 4", {1, 3, 0, 0, 0, 0}, 0, "length below 4"},
        {"formatted area cut", {1, 10, 0, 0, 0, 0}, 0, "formatted area runs past"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(LocateSmbiosStruct(c.table, c.offset, reason).has_value()) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
}

}  // namespace
