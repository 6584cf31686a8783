/*
 * Tests the vendor list from text file to lookup: parsing lines into records, finding a name by
 * halving, growing the array, and telling a destroyed list from a live one. Most tests write a
 * small file into a scratch directory, load it and query it by id. The list behind
 * dvmGetVendorName is shared by the whole process and reads pcivendors.txt from the current
 * directory, so its test changes directory and empties the list at the end. The last test uses the
 * installed pci.ids and is skipped where there is none.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <set>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "common/pcinames/pcivendorlist.h"
#include "foundation/scratchdir.h"

namespace {

// Catches only thrown C strings, the kind the list throws. Another exception type passes through
// and fails the test, and an empty result means nothing was thrown.
std::string ThrownText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const char* text) {
        return text;
    }
    return "";
}

// The list's lines as a file, read into a fresh list.
struct LoadedList {
    explicit LoadedList(const std::string& text)
    {
        dir.Write("pcivendors.txt", text);
        LoadPciVendors(list, dir.File("pcivendors.txt"));
    }
    std::string Name(std::uint16_t id) const
    {
        // A failed lookup leaves the name as it was, so this text survives a miss and marks it.
        std::string name = "(none)";
        VendorNameIn(list, id, name);
        return name;
    }
    ScratchDir dir;
    PciVendorList list;
};

TEST(PciVendorList, LinesGiveIdsAndNames)
{
    const LoadedList loaded(
        "Vendor list, header line\n"
        "1000 A\n"
        "1001 B   \t \r\n"
        "  1002 C\n"  // blanks before the id: the name still starts at the sixth character
        "ABCD Name with blanks\x80\xff \n"
        "12345678 wide id\n"
        "10\n"
        "g000 not hexadecimal\n"
        "0x1003 prefixed\n");
    // Nine lines give seven records: the header and the g000 line do not begin with a hexadecimal
    // number and are skipped.
    ASSERT_EQ(loaded.list.Count(), 7u);
    EXPECT_EQ(loaded.Name(0x1000), "A");
    EXPECT_EQ(loaded.Name(0x1001), "B");
    // Two blanks and the digits 1, 0, 0 fill offsets 0 to 4, so the name begins with the id's last
    // digit.
    EXPECT_EQ(loaded.list.At(2)->name, "2 C");
    EXPECT_EQ(loaded.list.At(3)->id, 0xABCD);
    // The two bytes above 0x7f are trimmed from the end together with the blank.
    EXPECT_EQ(loaded.list.At(3)->name, "Name with blanks");
    EXPECT_EQ(loaded.list.At(4)->id, 0x5678);  // low 16 bits
    EXPECT_EQ(loaded.list.At(5)->name, "");    // shorter than the name's offset
    EXPECT_EQ(loaded.list.At(6)->id, 0x1003);
    EXPECT_EQ(loaded.list.At(6)->name, "3 prefixed");
}

TEST(PciVendorList, ANameOfOnlyBlanksKeepsItsFirstCharacter)
{
    // Five blanks lie from offset 5 onwards; trimming from the end stops at the first of them.
    const LoadedList loaded("1000      \n");
    ASSERT_EQ(loaded.list.Count(), 1u);
    EXPECT_EQ(loaded.list.At(0)->name, " ");
}

TEST(PciVendorList, LongLinesAreReadInPiecesAndNothingIsLost)
{
    // 3000 characters: three pieces; the second and third start with 'x', no hex digit.
    const LoadedList loaded("1000 " + std::string(2995, 'x') + "\n1001 B\n");
    ASSERT_EQ(loaded.list.Count(), 2u);
    // A piece holds at most 1023 characters, and the id with its blank takes 5 of them, leaving a
    // name of 1018.
    EXPECT_EQ(loaded.list.At(0)->name.size(), 1023u - 5);
    EXPECT_EQ(loaded.Name(0x1001), "B");
    // A piece that happens to begin with hex digits becomes a record of its own.
    const LoadedList split("1000 " + std::string(1018, 'x') + "beef cut\n");
    ASSERT_EQ(split.list.Count(), 2u);
    EXPECT_EQ(split.list.At(1)->id, 0xBEEF);
}

TEST(PciVendorList, HalvingFindsEverySortedIdAndMissesOutOfOrderOnes)
{
    // Ids are multiples of 7 in ascending order, padded to four digits so that each name starts at
    // the sixth character.
    std::string sorted;
    for (unsigned id = 0; id < 1000; ++id)
        sorted += FormatString("%04X", id * 7) + " v" + std::to_string(id) + "\n";
    const LoadedList loaded(sorted);
    for (unsigned id = 0; id < 1000; ++id)
        ASSERT_EQ(loaded.Name(static_cast<std::uint16_t>(id * 7)), "v" + std::to_string(id));
    // 8 falls between the stored ids 7 and 14, so the halving runs out without a match.
    EXPECT_EQ(loaded.Name(8), "(none)");
    // Unsorted: the search follows the halving and misses what lies on the wrong side.
    const LoadedList unsorted("3000 C\n1000 A\n2000 B\n");
    EXPECT_EQ(unsorted.Name(0x1000), "A");  // the middle
    // 0x2000 is above the middle record's 0x1000, so the search goes right and meets it. 0x3000
    // goes right too, but its record is on the left.
    EXPECT_EQ(unsorted.Name(0x2000), "B");
    EXPECT_EQ(unsorted.Name(0x3000), "(none)");
}

TEST(PciVendorList, GrowsByAQuarterAndChecksItsIndex)
{
    PciVendorList list;
    EXPECT_EQ(list.Capacity(), 64u);
    // Collects every capacity seen, so a step of the wrong size would show. The steps are 64 + 16,
    // 80 + 20 and 100 + 25.
    std::set<std::uint32_t> capacities;
    for (int i = 0; i < 101; ++i) {
        list.Append(new PciVendorRecord{static_cast<std::uint16_t>(i), "n"});
        capacities.insert(list.Capacity());
        if (i == 64) {
            EXPECT_EQ(list.Capacity(), 80u);  // the 65th append
        }
        if (i == 80) {
            EXPECT_EQ(list.Capacity(), 100u);  // the 81st
        }
    }
    EXPECT_EQ(capacities, (std::set<std::uint32_t>{64, 80, 100, 125}));
    EXPECT_EQ(list.At(100)->id, 100);
    // Indexes run from 0 to 100 after 101 appends, so 101 is the first one out of bounds.
    EXPECT_EQ(ThrownText([&] { list.At(101); }), "Error: Index out of bounds.");
}

TEST(PciVendorList, ADestroyedListIsRecognisedByItsGuard)
{
    // Placement new in a local buffer lets the destructor be run by hand while the storage stays
    // in place for the guard to be looked at.
    alignas(PciVendorList) unsigned char storage[sizeof(PciVendorList)];
    auto* list = new (storage) PciVendorList;
    list->Append(new PciVendorRecord{0x1000, "A"});
    list->~PciVendorList();
    EXPECT_EQ(list->Count(), 0u);
    // The count is 0, so index 0 is out of bounds too; the text shows that the guard is checked
    // before the index.
    EXPECT_EQ(ThrownText([&] { list->At(0); }), "Error: memory corruption.");
    list->Append(new PciVendorRecord{0x1001, "B"});  // refused and freed, nothing written
    list->Grow();
    EXPECT_EQ(list->Count(), 0u);
    std::string name = "kept";
    EXPECT_FALSE(VendorNameIn(*list, 0x1000, name));
    EXPECT_EQ(name, "kept");
}

TEST(PciVendorList, TheProcessListLoadsFromTheCurrentDirectoryWhenEmpty)
{
    ScratchDir dir;
    InDirectory in(dir.Path());
    std::string name = "kept";
    EXPECT_FALSE(dvmGetVendorName(0x1000, name));  // no file: logged, tried again next time
    EXPECT_EQ(name, "kept");
    dir.Write("pcivendors.txt", "1000 LSI\n8086 Intel\n");
    EXPECT_TRUE(dvmGetVendorName(0x8086, name));
    EXPECT_EQ(name, "Intel");
    EXPECT_FALSE(dvmGetVendorName(0x10DE, name));
    // The list outlives this test. Emptying it lets a later lookup load afresh instead of finding
    // these two records.
    PciVendors().Clear();
}

TEST(PciVendorList, VendorNamePropertyAndKindAttributes)
{
    XmlObject element;
    element.SetName("device");
    AddVendorNameProperty(element, "Intel");
    SetPropertyKindAttribute(*element.ChildrenBegin(), XmlObject::kTechDetailProperty);
    // Kind 2 adds no attribute: the expected device element is bare, while its property carries
    // techDetail.
    SetPropertyKindAttribute(element, 2);
    EXPECT_EQ(element.ToString(),
              "<device>\n  <property name=\"vendorName\" caption=\"Vendor Name\" value=\"Intel\" "
              "techDetail=\"1\"/>\n</device>\n");
}

// This machine's vendors, looked up in a list made from the system's pci.ids.
TEST(PciVendorList, EveryVendorOfThisMachineIsFoundInTheSystemsIdList)
{
    std::ifstream ids("/usr/share/misc/pci.ids");
    if (!ids)
        GTEST_SKIP() << "/usr/share/misc/pci.ids is not installed";
    ScratchDir dir;
    {
        // The enclosing block ends the stream's life, so the file is flushed and closed before
        // LoadPciVendors opens it.
        std::ofstream out(dir.File("pcivendors.txt"));
        // Comment lines begin with '#' and device lines with a tab, so the hexadecimal test on the
        // first character drops both.
        for (std::string line; std::getline(ids, line);)
            if (line.size() > 6 && std::isxdigit(static_cast<unsigned char>(line[0])))
                out << line.substr(0, 4) << " " << line.substr(6) << "\n";  // "VVVV  Name" as "VVVV Name"
    }
    PciVendorList list;
    LoadPciVendors(list, dir.File("pcivendors.txt"));
    int looked = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/pci/devices")) {
        std::ifstream vendorFile(entry.path() / "vendor");
        unsigned vendor = 0;
        // The file holds text such as 0x8086; reading in hexadecimal accepts the prefix.
        vendorFile >> std::hex >> vendor;
        std::string name;
        EXPECT_TRUE(VendorNameIn(list, static_cast<std::uint16_t>(vendor), name)) << std::hex << vendor;
        EXPECT_FALSE(name.empty());
        ++looked;
    }
    // Keeps the test from passing when the directory lists no devices and the loop checks nothing.
    EXPECT_GT(looked, 0);
}

}  // namespace
