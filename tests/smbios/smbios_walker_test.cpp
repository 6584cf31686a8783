/*
 * Tests the walk over a whole table and the entry point that describes it. ParseSmbiosEntryPoint
 * turns the raw anchor bytes into a SmbiosEntryPoint, whose kind, length and count then bound
 * PrintSmbiosStructTable. Most walker tests join small structures, walk them and compare the names
 * of the records, which carry the handles and so show where the walk ended. Tables go in either
 * with a hand-filled entry point or through Decode, which has none.
 */
#include <gtest/gtest.h>

#include "common/smbios/smbiosentrypoint.h"
#include "common/smbios/smbiosfields.h"
#include "common/smbios/smbiosversion.h"
#include "common/smbios/smbioswalker.h"
#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// No padding goes between the parts, so each one starts at the byte after the previous one, as in
// a real table.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Returns the name attribute, a prefix with the handle in four hex digits such as SMBSTRUCT0001.
// Distinct handles therefore identify which structures were reached.
std::vector<std::string> RefnumsOf(const XmlObject& root)
{
    std::vector<std::string> refnums;
    for (const XmlObject* r : Records(root))
        refnums.push_back(r->GetAttribute("name"));
    return refnums;
}

TEST(SmbiosWalker, RecordsCarryTheHeaderAttributesInOrder)
{
    const XmlObject root = Decode(Structure(2, 0x00AB, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0x0A}, {"M", "P", "V", "S", "A"}));
    const std::vector<const XmlObject*> records = Records(root);
    ASSERT_EQ(records.size(), 1u);
    // Attributes are compared as one ordered list, so adding or moving one fails the test. The
    // handle 00AB appears three times: bare, after the name prefix and with a trailing h.
    std::vector<std::string> names;
    for (auto it = records[0]->AttributesBegin(); it != records[0]->AttributesEnd(); ++it)
        names.push_back(std::string(it->GetName()) + "=" + std::string(it->GetValue()));
    EXPECT_EQ(names, (std::vector<std::string>{"refnum=00AB", "name=BOARDINFO00AB", "type=2",
                                               "caption=Base Board Information - Type 2", "handle=00ABh"}));
}

TEST(SmbiosWalker, AnEndOfTableStructureEndsOnlyWalksWithoutACount)
{
    // Type 127 marks the end of the table, and a structure is placed after it on purpose. A count
    // of three carries the walk past the marker. Without a count the walk stops there, but the
    // marker itself still gives a record.
    const std::vector<uint8_t> table = Concat({Structure(40, 1, {}), Structure(127, 2, {}), Structure(250, 3, {})});
    const std::vector<std::string> all{"SMBSTRUCT0001", "SMBSTRUCT0002", "SMBSTRUCT0003"},
        toTheEnd{"SMBSTRUCT0001", "SMBSTRUCT0002"};
    const struct {
        const char* what;
        bool is64;
        uint16_t count;
        std::vector<std::string> records;
    } cases[] = {
        {"32-bit, counting all three", false, 3, all},
        {"32-bit, counting two", false, 2, toTheEnd},
        {"64-bit, no count", true, 0, toTheEnd},
    };
    for (const auto& c : cases) {
        SmbiosEntryPoint ep;
        ep.is64 = c.is64;
        ep.tableLength = static_cast<uint32_t>(table.size());
        ep.structCount = c.count;
        XmlObject root;
        PrintSmbiosStructTable(ep, table, root);
        EXPECT_EQ(RefnumsOf(root), c.records) << c.what;
    }
    // Decode passes no entry point, so there is no count here either and the marker ends the walk.
    EXPECT_EQ(RefnumsOf(Decode(table)), toTheEnd) << "the provider's buffer";
}

TEST(SmbiosWalker, TheEntryPointBoundsTheWalkByCountAndLength)
{
    // Each structure is a bare header and two zeros, 6 bytes, for 18 in all.
    const std::vector<uint8_t> table = Concat({Structure(40, 1, {}), Structure(41, 2, {}), Structure(42, 3, {})});
    SmbiosEntryPoint ep;
    ep.tableLength = static_cast<uint32_t>(table.size());
    ep.structCount = 2;
    XmlObject byCount;
    PrintSmbiosStructTable(ep, table, byCount);
    EXPECT_EQ(RefnumsOf(byCount), (std::vector<std::string>{"SMBSTRUCT0001", "SMBSTRUCT0002"}));

    // A 3.x table has no count; its length cuts the third structure's header.
    ep.is64 = true;
    // 15 bytes leave the third structure 3 of its 4 header bytes, so it cannot be read. The full
    // table is still passed in, which shows that the entry point's length is obeyed and not the
    // buffer's size.
    ep.tableLength = static_cast<uint32_t>(table.size() - 3);
    XmlObject byLength;
    PrintSmbiosStructTable(ep, table, byLength);
    EXPECT_EQ(RefnumsOf(byLength), (std::vector<std::string>{"SMBSTRUCT0001", "SMBSTRUCT0002"}));
}

TEST(SmbiosWalker, ABrokenStructureStopsTheWalkWithoutARecord)
{
    std::vector<uint8_t> table = Concat({Structure(40, 1, {}), Structure(41, 2, {})});
    // The first structure fills bytes 0 to 5, so byte 7 is the second one's length. With a bad
    // length the next structure cannot be located, and the walk ends with the records it already
    // has.
    table[6 + 1] = 2;  // second structure's length below 4
    EXPECT_EQ(RefnumsOf(Decode(table)), (std::vector<std::string>{"SMBSTRUCT0001"}));

    // The second header claims 0x19 bytes, but just the 4 header bytes are there.
    const std::vector<uint8_t> cut = Concat({Structure(40, 1, {}), {1, 0x19, 5, 0}});
    EXPECT_EQ(RefnumsOf(Decode(cut)), (std::vector<std::string>{"SMBSTRUCT0001"}));
}

TEST(SmbiosWalker, AStructureWhoseStringsTheTableCutsIsDecodedWithThem)
{
    // Base board: manufacturer string 1, product string 2; the set's last zero is cut off.
    std::vector<uint8_t> board = Structure(2, 2, {1, 2}, {"Maker", "Box"});
    // The zero that ends "Box" is now the table's last byte. The record must still be made with
    // both strings complete, not refused like a cut header or formatted area.
    board.pop_back();
    const std::vector<uint8_t> table = Concat({Structure(40, 1, {}), board});
    // Both kinds of entry point must cope with the cut set. The count of 3 asks for a further
    // structure, and the walk has to end at the table's end without adding a record for it.
    for (const bool is64 : {false, true}) {
        SmbiosEntryPoint ep;
        ep.is64 = is64;
        ep.tableLength = static_cast<uint32_t>(table.size());
        ep.structCount = 3;  // one more than there is room for
        XmlObject root;
        PrintSmbiosStructTable(ep, table, root);
        const std::vector<const XmlObject*> records = Records(root);
        ASSERT_EQ(records.size(), 2u) << is64;
        EXPECT_EQ(Value(*records[1], "manufacturer"), "Maker");
        EXPECT_EQ(Value(*records[1], "product"), "Box") << "a string the table's end cuts";
    }
}

TEST(SmbiosWalker, AStructureWithoutStringsIsFollowedRightAfterItsTwoZeroBytes)
{
    // The first structure is 8 bytes plus two zeros, so the second starts at offset 10. Skipping
    // just one zero would read the header one byte early and lose the board record.
    const std::vector<uint8_t> table = Concat({Structure(1, 1, {0, 0, 0, 0}), Structure(2, 2, {1}, {"Maker"})});
    const XmlObject root = Decode(table);
    const std::vector<const XmlObject*> records = Records(root);
    ASSERT_EQ(records.size(), 2u);
    // String number 0 means no string. The serial number has its own text for that, different from
    // the manufacturer's.
    EXPECT_EQ(Value(*records[0], "manufacturer"), "Not available");
    EXPECT_EQ(Value(*records[0], "serialNumber"), "No Information Available");
    EXPECT_EQ(Value(*records[1], "manufacturer"), "Maker");
}

// A 2.7 entry point of 0x1F bytes whose numbers are stored low byte first: 12 34 at 0x16 is a
// table length of 0x3412, or 13330, and 0x0F at 0x1A is the third byte of the address, F0000h or
// 983040. Bytes not set here stay zero.
std::vector<uint8_t> EntryPoint32()
{
    std::vector<uint8_t> ep(0x1F, 0);
    const char anchor[] = "_SM_";
    // Copies four characters and so leaves out the literal's terminator.
    std::copy(anchor, anchor + 4, ep.begin());
    ep[0x04] = 0xC2;
    ep[0x05] = 0x1F;
    ep[0x06] = 2;
    ep[0x07] = 7;
    ep[0x08] = 0xB8;
    ep[0x16] = 0x12;
    ep[0x17] = 0x34;
    ep[0x1A] = 0x0F;  // table at F0000h
    ep[0x1C] = 0x73;
    return ep;
}

TEST(SmbiosEntryPoint, A32BitEntryPointGivesNineDecimalProperties)
{
    const std::optional<SmbiosEntryPoint> ep = ParseSmbiosEntryPoint(EntryPoint32());
    ASSERT_TRUE(ep.has_value());
    XmlObject root;
    PrintSmbiosEntryPoint(*ep, root);
    EXPECT_EQ(PropertyNames(root), (std::vector<std::string>{"checksum", "entryPointLength", "majorVersion",
                                                             "minorVersion", "maxStructureSize", "entryPointRev",
                                                             "structTableLen", "structTableAddr", "structCount"}));
    EXPECT_EQ(Value(root, "checksum"), "194");
    EXPECT_EQ(Value(root, "maxStructureSize"), "184");
    EXPECT_EQ(Value(root, "structTableLen"), "13330");
    EXPECT_EQ(Value(root, "structTableAddr"), "983040");
    EXPECT_EQ(Value(root, "structCount"), "115");
    // The count itself is in the value attribute; raw holds a fixed text instead of a number.
    EXPECT_EQ(Value(root, "structCount", "raw"), "Not available");
    // Handling the entry point also sets the process-wide version that the record decoders go by.
    EXPECT_EQ(GetSmbiosVersion().major, 2);
    EXPECT_EQ(GetSmbiosVersion().minor, 7);
}

TEST(SmbiosEntryPoint, A64BitEntryPointHasNoCountAndA64BitAddress)
{
    std::vector<uint8_t> ep(0x18, 0);
    const char anchor[] = "_SM3_";
    std::copy(anchor, anchor + 5, ep.begin());
    ep[0x07] = 3;
    ep[0x08] = 2;
    ep[0x0C] = 0x00;
    ep[0x0D] = 0x10;  // 4096 bytes at most
    // The address is eight bytes from 0x10, so a 1 in its fifth byte is 2 to the power 32. That
    // does not fit in 32 bits and would print as 0 if it were cut to them.
    ep[0x14] = 0x01;  // table at 1_0000_0000h
    const std::optional<SmbiosEntryPoint> parsed = ParseSmbiosEntryPoint(ep);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->is64);
    EXPECT_EQ(parsed->tableLength, 4096u);
    XmlObject root;
    PrintSmbiosEntryPoint(*parsed, root);
    EXPECT_EQ(Value(root, "structTableAddr"), "4294967296");
    // The property is left out, not shown as 0, because this kind of entry point has no count
    // field.
    EXPECT_EQ(Value(root, "structCount"), "<absent>");
    EXPECT_EQ(GetSmbiosVersion().major, 3);
}

TEST(SmbiosEntryPoint, AnAnchorWithoutRoomForItsFieldsIsNoEntryPoint)
{
    std::vector<uint8_t> ep = EntryPoint32();
    // One byte short of the 0x1F a 32-bit entry point needs. The next case has a whole 64-bit
    // anchor but 7 bytes in all, and the last has room enough but no anchor.
    ep.resize(0x1E);
    EXPECT_FALSE(ParseSmbiosEntryPoint(ep).has_value());
    EXPECT_FALSE(ParseSmbiosEntryPoint(std::vector<uint8_t>{'_', 'S', 'M', '3', '_', 0, 0}).has_value());
    EXPECT_FALSE(ParseSmbiosEntryPoint(std::vector<uint8_t>(0x20, 0)).has_value());
}

}  // namespace
