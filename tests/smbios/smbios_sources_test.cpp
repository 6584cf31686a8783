// Where the table comes from: physical memory through the BIOS area, or the firmware-table
// provider behind the WMI class when that way fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/platform/smbioswmiprovider.h"
#include "common/platform/wmiprovider.h"
#include "common/smbios/smbiossources.h"
#include "common/smbios/smbiosversion.h"
#include "smbios_machine.h"
#include "smbios_test_util.h"
#include "support/testmachine.h"

using namespace smbiostest;

namespace {

const std::string kDump = "/SuperMicro-X9DBL.bin";  // 2.7, 115 structures

// Answers the raw-table query with its provider until the test ends.
class WmiOverride {
public:
    explicit WmiOverride(WmiProvider provider)
    {
        RegisterWmiProvider(kSmbiosWmiNamespace, kSmbiosWmiQuery, std::move(provider));
    }
    // Puts the sysfs provider back, not whatever was registered before, so an override that ended
    // within another's lifetime would undo the outer one as well.
    ~WmiOverride() { RegisterWmiProvider(kSmbiosWmiNamespace, kSmbiosWmiQuery, SysfsSmbiosProvider()); }
};

// The lambda holds its own copy of the object, so the provider can be registered and called after
// this function has returned. A result of 0 means success.
WmiProvider Answer(WmiObject object)
{
    return [object](std::vector<WmiObject>& results) {
        results.push_back(object);
        return 0u;
    };
}

// Leaves the results untouched and reports failure through the return code.
WmiProvider Refuse()
{
    return [](std::vector<WmiObject>&) { return kWmiGeneralFailure; };
}

// The size is separate from the data so that a test can make the two disagree.
WmiObject WmiTable(const std::vector<uint8_t>& data, uint32_t size, uint8_t major = 2, uint8_t minor = 8)
{
    return WmiObject{{"Size", WmiValue::Scalar(size)},
                     {"SMBiosData", WmiValue::Bytes(data)},
                     {"SmbiosMajorVersion", WmiValue::Scalar(major)},
                     {"SmbiosMinorVersion", WmiValue::Scalar(minor)}};
}

// The smallest table that shows both a record with strings and the end of the table: a type 1
// structure whose first two field bytes refer to "Maker" and "Box", then the type 127 end marker.
std::vector<uint8_t> TwoRecords()
{
    std::vector<uint8_t> table = Structure(1, 0x10, {1, 2, 0, 0}, {"Maker", "Box"});
    const std::vector<uint8_t> end = Structure(127, 0x11, {});
    table.insert(table.end(), end.begin(), end.end());
    return table;
}

// The names of the root's children in order: records by their name, properties by theirs,
// the nameless version element as "()" followed by its properties.
std::vector<std::string> Layout(const XmlObject& root)
{
    std::vector<std::string> layout;
    for (auto it = root.ChildrenBegin(); it != root.ChildrenEnd(); ++it) {
        // Only the version element has no name; its properties are listed after the "()" mark so
        // that one flat list covers both levels.
        if (it->GetName().empty()) {
            layout.push_back("()");
            for (const std::string& name : PropertyNames(*it))
                layout.push_back(name);
        } else {
            layout.push_back(it->GetAttribute("name"));
        }
    }
    return layout;
}

// GoogleTest builds a new fixture for each test, so changes to the machine's memory do not carry
// over to the next one.
class TableSources : public ::testing::Test {
protected:
    void SetUp() override { dump_ = ReadFile(TestDataDir() + kDump); }

    XmlObject Load()
    {
        XmlObject root;
        root.SetName("structure");
        LoadSmbios(root);
        return root;
    }

    const ScopedMachine machine_{std::make_shared<SimMachine>()};
    std::vector<uint8_t> dump_;
};

TEST_F(TableSources, ATableInsideTheBiosAreaIsDecodedThereAfterTheEntryPoint)
{
    PlaceDump(*machine_, dump_, 0xF4000);
    // With the provider refusing, the records below can have come only from physical memory.
    WmiOverride wmi(Refuse());
    const XmlObject root = Load();
    EXPECT_EQ(PropertyNames(root), (std::vector<std::string>{"checksum", "entryPointLength", "majorVersion",
                                                             "minorVersion", "maxStructureSize", "entryPointRev",
                                                             "structTableLen", "structTableAddr", "structCount"}));
    // 999424 is 0xF4000, the address where the dump was placed.
    EXPECT_EQ(Value(root, "structTableAddr"), "999424");
    EXPECT_EQ(Records(root).size(), kServerTableRecords);
    EXPECT_EQ(GetSmbiosVersion().major, 2);
    EXPECT_EQ(GetSmbiosVersion().minor, 7);
}

TEST_F(TableSources, ATableOutsideOrAcrossTheAreaIsReadFromPhysicalMemory)
{
    PlaceDump(*machine_, dump_, 0x7FF00000);
    EXPECT_EQ(Records(Load()).size(), kServerTableRecords);
    // 0xFFF00 leaves just 0x100 bytes before the area ends at 0x100000, so the table cannot be
    // taken from the area alone.
    PlaceDump(*machine_, dump_, 0xFFF00, 0x20000);  // starts in the area, ends past it
    EXPECT_EQ(Records(Load()).size(), kServerTableRecords);
}

TEST_F(TableSources, AFailedPhysicalWayFallsBackToTheProvider)
{
    // Stays in place for all three damaged set-ups. Its two-record table differs from the dumps,
    // so the layout shows which source was used.
    WmiOverride wmi(Answer(WmiTable(TwoRecords(), static_cast<uint32_t>(TwoRecords().size()))));
    const std::vector<std::string> fromWmi = {"sysInfo0010", "SMBSTRUCT0011", "()", "majorVersion", "minorVersion"};

    PlaceDump(*machine_, dump_, 0x7FF00000);
    // This relies on the order in which PlaceDump leaves its regions: the table first, the BIOS
    // area with the entry point last.
    machine_->memory.erase(machine_->memory.begin());  // the table's region: the read fails
    EXPECT_EQ(Layout(Load()), fromWmi) << "unreadable table";

    PlaceDump(*machine_, dump_, 0xF4000);
    // 0x8A0 is the entry point's offset in the area, so this spoils the first character of its
    // anchor.
    machine_->memory.back().bytes[0x8A0] = 'x';  // no anchor
    EXPECT_EQ(Layout(Load()), fromWmi) << "no anchor";

    PlaceDump(*machine_, ReadFile(TestDataDir() + "/Lenovo-ThinkPad-T480.bin"), 0x7FF00000);
    // Four FFh bytes at offset 0x0C of the 64-bit entry point make its table size 0xFFFFFFFF,
    // which must be rejected and not read.
    std::fill_n(machine_->memory.back().bytes.begin() + 0x8A0 + 0x0C, 4, 0xFF);  // 3.x table of 4 GB
    EXPECT_EQ(Layout(Load()), fromWmi) << "damaged table length";
}

// The fallback covers a missing entry point or a bad table, but not an unreadable BIOS area:
// loading then ends with the root as it was.
TEST_F(TableSources, WithoutTheBiosAreaTheDocumentHasNoChildrenAndTheProviderIsNotAsked)
{
    // Declared before the override, whose lambda refers to it, so that it is destroyed after the
    // override.
    bool asked = false;
    WmiOverride wmi([&](std::vector<WmiObject>& results) {
        asked = true;
        return Answer(WmiTable(TwoRecords(), static_cast<uint32_t>(TwoRecords().size())))(results);
    });
    machine_->memory.clear();  // the BIOS area cannot be read
    const XmlObject root = Load();
    EXPECT_EQ(Layout(root), std::vector<std::string>{});
    EXPECT_EQ(root.GetName(), "structure");
    EXPECT_FALSE(asked);
}

TEST_F(TableSources, ATableDumpServesAsTheBiosAreaOfAMachineDescription)
{
    // The dump's table address is an offset into the dump; the description moves it to
    // where the dump lies.
    const std::shared_ptr<SimMachine> described = DescribedMachine(
        "memory 0xf0000 0x10000 file SuperMicro-X9DBL.bin read-only\nmemory-bytes 0xf0018 20 00 0f 00\n",
        TestDataDir());
    // The bytes 20 00 0f 00 are 0x000F0020 with the low byte first, or 983072: the dump's base
    // 0xF0000 plus the table's offset 0x20.
    machine_->memory = described->memory;
    const XmlObject root = Load();
    EXPECT_EQ(Value(root, "structTableAddr"), "983072");
    EXPECT_EQ(Records(root).size(), kServerTableRecords);
    EXPECT_EQ(root.GetValue("structure[@#name='BOARDINFO']/property[@name='product']/@value"), "X9DBL-3F/X9DBL-iF");
}

TEST_F(TableSources, A64BitEntryPointIsUnderstood)
{
    PlaceDump(*machine_, ReadFile(TestDataDir() + "/Lenovo-ThinkPad-T480.bin"), 0x7FF00000);
    const XmlObject root = Load();
    EXPECT_EQ(Value(root, "majorVersion"), "3");
    EXPECT_EQ(Value(root, "structTableAddr"), "2146435072");
    // The 64-bit entry point has no structure count field, so the property is absent rather than
    // zero.
    EXPECT_EQ(Value(root, "structCount"), "<absent>");
    EXPECT_EQ(Records(root).size(), 63u);
}

TEST_F(TableSources, TheProviderGivesRecordsThenTheTwoVersionProperties)
{
    std::vector<uint8_t> data = TwoRecords();
    const std::vector<uint8_t> after = Structure(40, 0x12, {});
    // Layout must not show this type 40 record: decoding stops at type 127 even though the size
    // covers more.
    data.insert(data.end(), after.begin(), after.end());  // past the end-of-table record
    // Version 3.2 differs from the helper's default of 2.8, so the check below proves that the
    // provider's own numbers are used.
    WmiOverride wmi(Answer(WmiTable(data, static_cast<uint32_t>(data.size()), 3, 2)));
    XmlObject root;
    LoadSmbiosFromWmi(root);
    EXPECT_EQ(Layout(root),
              (std::vector<std::string>{"sysInfo0010", "SMBSTRUCT0011", "()", "majorVersion", "minorVersion"}));
    EXPECT_EQ(root.ChildrenBegin()->GetProperty("productName"), "Box");
    EXPECT_EQ(GetSmbiosVersion().major, 3);
    EXPECT_EQ(GetSmbiosVersion().minor, 2);
    const std::string text = root.ToString();
    EXPECT_LT(text.find("SMBSTRUCT0011"), text.find("name=\"majorVersion\""));
    EXPECT_LT(text.find("name=\"majorVersion\""), text.find("name=\"minorVersion\""));
}

TEST_F(TableSources, TheProviderTableStaysWithinItsSize)
{
    const std::vector<uint8_t> data = TwoRecords();
    // The end marker takes 6 bytes, a 4-byte header and two zeros. Size minus 1 leaves the header
    // whole and the record is still listed; size minus 3 leaves 3 header bytes and it is dropped.
    // An empty table still gives the version properties, while the impossible size gives nothing
    // at all.
    struct Case {
        const char* what;
        uint32_t size;
        std::vector<std::string> layout;
    } cases[] = {
        {"empty table", 0, {"()", "majorVersion", "minorVersion"}},
        {"size cuts the end-of-table record's string set",
         static_cast<uint32_t>(data.size() - 1),
         {"sysInfo0010", "SMBSTRUCT0011", "()", "majorVersion", "minorVersion"}},
        {"size cuts the end-of-table record's header",
         static_cast<uint32_t>(data.size() - 3),
         {"sysInfo0010", "()", "majorVersion", "minorVersion"}},
        {"data shorter than size",
         static_cast<uint32_t>(data.size() + 100),
         {"sysInfo0010", "SMBSTRUCT0011", "()", "majorVersion", "minorVersion"}},
        {"a size no table has", 0xFFFFFFFFu, {}},
    };
    for (const Case& c : cases) {
        // A size of 0 goes with empty data; the other cases keep the full data and change just the
        // stated size.
        WmiOverride wmi(Answer(WmiTable(c.size == 0 ? std::vector<uint8_t>{} : data, c.size)));
        XmlObject root;
        LoadSmbiosFromWmi(root);
        EXPECT_EQ(Layout(root), c.layout) << c.what;
    }
}

TEST_F(TableSources, AProviderWithoutATableAddsNothing)
{
    // A known version to start from: the last check shows that the failed loads left it alone.
    SetSmbiosVersion(2, 5);
    XmlObject failed;
    {
        // The inner block ends this override before the next one is registered.
        WmiOverride wmi(Refuse());
        LoadSmbiosFromWmi(failed);
    }
    EXPECT_EQ(Layout(failed), std::vector<std::string>{});
    // The table bytes are good, but without a Size property they are not used.
    WmiOverride missingSize(Answer(WmiObject{{"SMBiosData", WmiValue::Bytes(TwoRecords())}}));
    XmlObject noSize;
    LoadSmbiosFromWmi(noSize);
    EXPECT_EQ(Layout(noSize), std::vector<std::string>{});
    EXPECT_EQ(GetSmbiosVersion().minor, 5);
}

}  // namespace
