// Decodes the six real tables, laid out in a simulated machine's memory as firmware lays
// them out, and compares, field by field, with what an independent decoder printed for
// the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/smbios/smbiosentrypoint.h"
#include "common/smbios/smbiossources.h"
#include "common/smbios/smbiosstruct.h"
#include "smbios_machine.h"
#include "smbios_reference.h"
#include "smbios_test_util.h"
#include "support/testmachine.h"

using namespace smbiostest;

namespace {

// For a string of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// string is erased; an empty string stays empty.
std::string RightTrimmed(std::string s)
{
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Our form of a reference string: trailing spaces dropped, and a missing or blank string
// (the reference prints "Not Specified" for string number 0) shown as "Not available".
void ExpectString(const std::string& ours, const ReferenceStructure& ref, const std::string& key,
                  const std::string& what)
{
    // A failed ASSERT returns from this helper alone, so the caller goes on with its other fields;
    // it also keeps the at() below from throwing on a missing key.
    ASSERT_TRUE(ref.fields.count(key)) << what << ": reference lacks " << key;
    const std::string expected = RightTrimmed(ref.fields.at(key));
    // Either form passes here because the reference does not tell a string number of 0 from a
    // string of blanks, while a string with text has to match exactly.
    if (expected.empty() || expected == "Not Specified")
        EXPECT_TRUE(ours == "Not available" || ours == expected) << what << " " << key << ": " << ours;
    else
        EXPECT_EQ(ours, expected) << what << " " << key;
}

// The characteristics lines the reference prints for the bits the group shows.
const std::map<std::string, std::string> kCharacteristicLines = {
    {"isa_support", "ISA is supported"},
    {"mca_support", "MCA is supported"},
    {"eisa_support", "EISA is supported"},
    {"pci_support", "PCI is supported"},
    {"pcmcia_support", "PC Card (PCMCIA) is supported"},
    {"pnp_support", "PNP is supported"},
    {"apm_support", "APM is supported"},
    {"bios_upgradeable", "BIOS is upgradeable"},
    {"bios_shadowing", "BIOS shadowing is allowed"},
    {"vl_vesa_support", "VLB is supported"},
    {"escd_support", "ESCD support is available"},
    {"cd_boot_support", "Boot from CD is supported"},
    {"boot_select_support", "Selectable boot is supported"},
    {"bios_rom_socketed", "BIOS ROM is socketed"},
    {"pcmcia_boot_support", "Boot from PC Card (PCMCIA) is supported"},
    {"edd_support", "EDD is supported"},
    {"nec_9800_floppy_support", "Japanese floppy for NEC 9800 1.2 MB is supported (int 13h)"},
    {"toshiba_floppy_support", "Japanese floppy for Toshiba 1.2 MB is supported (int 13h)"},
    {"5.25_360kb_floppy_support", "5.25\"/360 kB floppy services are supported (int 13h)"},
    {"5.25_1.25mb_floppy_support", "5.25\"/1.2 MB floppy services are supported (int 13h)"},
    {"3.5_720kb_floppy_support", "3.5\"/720 kB floppy services are supported (int 13h)"},
    {"3.5_2.88mb_floppy_support", "3.5\"/2.88 MB floppy services are supported (int 13h)"},
    {"print_screen_support", "Print screen service is supported (int 5h)"},
    {"8042_keyboard_support", "8042 keyboard services are supported (int 9h)"},
    {"serial_support", "Serial services are supported (int 14h)"},
    {"printer_support", "Printer services are supported (int 17h)"},
    {"cga_video_support", "CGA/mono video services are supported (int 10h)"},
    {"nec_pc98_support", "NEC PC-98"},
    {"acpi_support", "ACPI is supported"},
    {"usb_legacy_support", "USB legacy is supported"},
    {"agp_support", "AGP is supported"},
    {"i20_support", "I2O boot is supported"},
    {"ls_120_boot_support", "LS-120 boot is supported"},
    {"atapi_drive_boot_support", "ATAPI Zip drive boot is supported"},
    {"ieee1394_support", "IEEE 1394 boot is supported"},
    {"smart_battery_support", "Smart battery is supported"},
    {"bios_boot_specs_support", "BIOS boot specification is supported"},
    {"network_boot_support", "Function key-initiated network boot is supported"},
    {"target_distribution_support", "Targeted content distribution is supported"},
};

// Where our names are worded differently from the reference's.
const std::map<std::string, std::string> kOurWording = {
    {"LAN Remote", "Remote LAN"},
    {"Sub Notebook", "Sub-Notebook"},
    {"Sub Chassis", "Sub-Chassis"},
    {"Multi-system", "Multi-system Chassis"},
    {"Blade Enclosing", "Blade Enclosure"},
    {"Processor+I/O Module", "Processor/IO Module"},
    {"Processor+Memory Module", "Processor/Memory Module"},
};

// Translates a reference text through kOurWording and hands back unchanged what the map does not
// hold. A type name that is neither equal nor mapped therefore fails the comparison, so a new
// difference in wording needs an entry in the map.
std::string InOurWording(const std::string& reference)
{
    const auto it = kOurWording.find(reference);
    return it == kOurWording.end() ? reference : it->second;
}

// The reference writes a UUID in lower case with dashes, and names the all-ones and
// all-zeros forms.
std::string InOurUuidForm(std::string uuid)
{
    // The two named forms have to be handled before the dashes go and the letters are raised,
    // since they are words and not digits. An ordinary UUID of 36 characters loses its 4 dashes
    // and leaves 32 upper-case digits, the same width as the all-zeros form.
    if (uuid == "Not Present")
        return "UUID Not Present";
    if (uuid == "Not Settable")
        return std::string(32, '0');
    uuid.erase(std::remove(uuid.begin(), uuid.end(), '-'), uuid.end());
    // The lambda takes unsigned char because toupper is undefined for negative values other than
    // EOF.
    std::transform(uuid.begin(), uuid.end(), uuid.begin(), [](unsigned char c) { return std::toupper(c); });
    return uuid;
}

// Turns a printed size into a count of kilobytes: "8 MB" gives 8 * 1024 = 8192, and "64 kB" stays
// 64. Text that does not start with a number leaves n at 0.
unsigned KiloBytes(const std::string& size)
{
    unsigned n = 0;
    char unit[8] = "";
    // The width of 7 leaves room for the terminating zero in the 8 bytes of unit.
    std::sscanf(size.c_str(), "%u %7s", &n, unit);
    return std::string(unit) == "MB" ? n * 1024 : n;
}

// Checks the strings, then the ROM size, then the group of characteristics nested in the record.
// Each name in kCharacteristicLines is looked up in that group and its line in the reference list.
void CompareBios(const XmlObject& record, const ReferenceStructure& ref, const std::string& what)
{
    ExpectString(Value(record, "vendor"), ref, "Vendor", what);
    ExpectString(Value(record, "biosVersion"), ref, "Version", what);
    ExpectString(Value(record, "biosReleaseDate"), ref, "Release Date", what);
    // A reference size of "8 MB" has to appear in the record as "8192K Bytes".
    EXPECT_EQ(Value(record, "size"), std::to_string(KiloBytes(ref.fields.at("ROM Size"))) + "K Bytes") << what;
    const XmlObject* group = nullptr;
    // The loop keeps the last child named "structure"; group stays null when there is none, and
    // the assertion then stops this helper before group is dereferenced.
    for (const XmlObject* child : record.ChildrenNamed("structure"))
        group = child;
    ASSERT_NE(group, nullptr) << what;
    for (const auto& [name, line] : kCharacteristicLines) {
        const std::string value = Value(*group, name);
        // Supported bits are worded "Yes" or "Allowed" depending on the property, and other texts
        // count as not set. Comparing the two booleans catches errors both ways: a bit we show
        // that the reference does not list, and a listed one we do not show.
        const bool set = value == "Yes" || value == "Allowed";
        EXPECT_EQ(set, ref.ListHas("Characteristics", line)) << what << " " << name << " = " << value;
    }
}

void CompareSystem(const XmlObject& record, const ReferenceStructure& ref, const std::string& what)
{
    ExpectString(Value(record, "manufacturer"), ref, "Manufacturer", what);
    ExpectString(Value(record, "productName"), ref, "Product Name", what);
    ExpectString(Value(record, "version"), ref, "Version", what);
    // A serial number that does not begin with a letter or digit is not shown.
    const std::string serial = RightTrimmed(ref.fields.at("Serial Number"));
    const std::string ourSerial = Value(record, "serialNumber");
    // The order of the cases matters: "Not Specified" begins with a letter, so without its own
    // branch it would reach the last one, where "No Information Available" is not accepted.
    if (serial == "Not Specified")
        EXPECT_TRUE(ourSerial == serial || ourSerial == "No Information Available") << what;
    else if (serial.empty() || !std::isalnum(static_cast<unsigned char>(serial[0])))
        EXPECT_EQ(ourSerial, "No Information Available") << what;
    else
        EXPECT_EQ(ourSerial, serial) << what;
    EXPECT_EQ(Value(record, "universalUniqueID"), InOurUuidForm(ref.fields.at("UUID"))) << what;
    EXPECT_EQ(Value(record, "wakeType"), InOurWording(ref.fields.at("Wake-up Type"))) << what;
    ExpectString(Value(record, "skuNumber"), ref, "SKU Number", what);
    ExpectString(Value(record, "computerFamily"), ref, "Family", what);
}

// Compares a board record in two stages: the first four strings for every length, the later fields
// only when the record is long enough to hold them.
void CompareBaseBoard(const XmlObject& record, const ReferenceStructure& ref, const std::string& what)
{
    ExpectString(Value(record, "manufacturer"), ref, "Manufacturer", what);
    ExpectString(Value(record, "product"), ref, "Product Name", what);
    ExpectString(Value(record, "version"), ref, "Version", what);
    ExpectString(Value(record, "serialNumber"), ref, "Serial Number", what);
    // A board record too short for the later fields shows them as not available.
    if (ref.length < 0x0E) {
        // The board type is the byte at offset 0Dh, so 0Eh is the shortest length that includes
        // it. The return below keeps a shorter record away from the lookups that expect a
        // reference line for the later fields.
        EXPECT_EQ(Value(record, "assetTagNumber"), "Not available") << what;
        EXPECT_EQ(Value(record, "chassisLocation"), "Not available") << what;
        EXPECT_EQ(Value(record, "baseBoardType", "raw"), "0") << what;
        return;
    }
    ExpectString(Value(record, "assetTagNumber"), ref, "Asset Tag", what);
    ExpectString(Value(record, "chassisLocation"), ref, "Location In Chassis", what);
    EXPECT_EQ(Value(record, "baseBoardType"), InOurWording(ref.fields.at("Type"))) << what;
}

void CompareChassis(const XmlObject& record, const ReferenceStructure& ref, const std::string& what)
{
    ExpectString(Value(record, "manufacturer"), ref, "Manufacturer", what);
    EXPECT_EQ(Value(record, "type"), InOurWording(ref.fields.at("Type"))) << what;
    ExpectString(Value(record, "version"), ref, "Version", what);
    std::string serial = ref.fields.at("Serial Number");
    // Leading blanks are dropped from the expected chassis serial number, unlike the other
    // strings. If it is blank throughout, find_first_not_of gives npos, the whole text goes, and
    // ExpectString then accepts "Not available".
    serial.erase(0, serial.find_first_not_of(" \t"));
    // ExpectString reads its expected text from a ReferenceStructure, so the trimmed serial number
    // is passed in a changed copy and ref stays as it was read.
    ReferenceStructure trimmed = ref;
    trimmed.fields["Serial Number"] = serial;
    ExpectString(Value(record, "serialNumber"), trimmed, "Serial Number", what);
    ExpectString(Value(record, "assetTagNumber"), ref, "Asset Tag", what);
}

// Runs each test once per table name. SetUp reads the image and the reference text, parses the
// entry point straight from the image, and has LoadSmbios build root_ through the simulated
// machine. The tests then hold root_ and the raw bytes in table_ against reference_.
class DmidecodeComparison : public ::testing::TestWithParam<std::string> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a parsed
    // entry point, a table inside the image and a loaded document.
    void SetUp() override
    {
        const std::string base = TestDataDir() + "/" + GetParam();
        image_ = ReadFile(base + ".bin");
        reference_ = ReadReference(base + ".dmidecode.txt");
        ASSERT_FALSE(image_.empty()) << base;
        ASSERT_FALSE(reference_.empty()) << base;
        const std::optional<SmbiosEntryPoint> ep = ParseSmbiosEntryPoint(image_);
        ASSERT_TRUE(ep.has_value());
        entryPoint_ = *ep;
        // subspan is undefined for an offset past the end, so the address is checked first. In the
        // dump files the table address serves as an offset into the image.
        ASSERT_LE(entryPoint_.tableAddress, image_.size());
        table_ = std::span<const uint8_t>(image_).subspan(entryPoint_.tableAddress);
        // Through the simulated machine's physical memory: half the tables inside the
        // BIOS area, half in memory of their own.
        const bool inArea = GetParam().find("Lenovo") != std::string::npos || GetParam().find("Asus") == 0;
        PlaceDump(*machine_, image_, inArea ? 0xF2000 : 0x7FF00000);
        root_.SetName("structure");
        LoadSmbios(root_);
        // The version is an entry-point property, which the document has only when the table came
        // from physical memory; this shows that the placed dump was really the source.
        ASSERT_EQ(Value(root_, "majorVersion"), std::to_string(entryPoint_.major)) << "not the physical way";
    }

    // Declared first, so it is built before the other members and destroyed after them.
    const ScopedMachine machine_{std::make_shared<SimMachine>()};
    std::vector<uint8_t> image_;
    std::vector<ReferenceStructure> reference_;
    SmbiosEntryPoint entryPoint_;
    // A view into image_, not a copy; changing the size of image_ after SetUp would leave it
    // dangling.
    std::span<const uint8_t> table_;
    XmlObject root_;
};

// Walks the raw table structure by structure and compares handle, type and length as text, then
// checks that the records of the document carry the same handles and types in the same order.
TEST_P(DmidecodeComparison, EveryStructureHasTheReferenceHandleTypeAndLength)
{
    std::vector<std::string> ours;
    std::string reason;
    std::size_t offset = 0;
    // The walk is limited to the length the entry point declares, or to the bytes at hand if they
    // are fewer, since first() must not be asked for more than the span holds.
    const std::span<const uint8_t> bounded =
        table_.first(std::min<std::size_t>(table_.size(), entryPoint_.tableLength));
    while (auto found = LocateSmbiosStruct(bounded, offset, reason)) {
        char text[64];
        std::snprintf(text, sizeof text, "%04X %u %u", found->record.Handle(), found->record.Type(),
                      found->record.Length());
        ours.push_back(text);
        // The step is the size of the whole structure, because Length() leaves out the strings: a
        // structure of length 0Bh with the strings "ab" and "c" takes 17 bytes.
        offset += found->record.Whole().size();
        // Type 127 ends the table. It is tested after the push, so the end marker itself is still
        // compared with the reference.
        if (found->record.Type() == 127)
            break;
    }
    std::vector<std::string> expected;
    for (const ReferenceStructure& s : reference_) {
        char text[64];
        std::snprintf(text, sizeof text, "%04X %u %u", s.handle, s.type, s.length);
        expected.push_back(text);
    }
    EXPECT_EQ(ours, expected);

    // The document holds one record per structure that gets one, in table order.
    const std::vector<const XmlObject*> records = Records(root_);
    const std::vector<const ReferenceStructure*> recorded =
        RecordedStructures(reference_, entryPoint_.major, entryPoint_.minor);
    // The loop indexes both lists with one counter, so a difference in count has to stop the test
    // here.
    ASSERT_EQ(records.size(), recorded.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        char handle[8];
        std::snprintf(handle, sizeof handle, "%04X", recorded[i]->handle);
        EXPECT_EQ(records[i]->GetAttribute("refnum"), handle) << i;
        EXPECT_EQ(records[i]->GetAttribute("type"), std::to_string(recorded[i]->type)) << i;
    }
}

TEST_P(DmidecodeComparison, BiosSystemBoardAndChassisFieldsMatchTheReference)
{
    const std::vector<const XmlObject*> records = Records(root_);
    const std::vector<const ReferenceStructure*> recorded =
        RecordedStructures(reference_, entryPoint_.major, entryPoint_.minor);
    ASSERT_EQ(records.size(), recorded.size());
    // Collects the types that were really compared; the check after the loop fails for a table
    // that lacks one of the four, so the test cannot pass by comparing nothing.
    std::set<unsigned> compared;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ReferenceStructure& ref = *recorded[i];
        const std::string what = GetParam() + " handle " + records[i]->GetAttribute("refnum");
        switch (ref.type) {
        case 0:
            CompareBios(*records[i], ref, what);
            break;
        case 1:
            CompareSystem(*records[i], ref, what);
            break;
        case 2:
            CompareBaseBoard(*records[i], ref, what);
            break;
        case 3:
            CompareChassis(*records[i], ref, what);
            break;
        default:
            // Goes to the next record without reaching the insert below, so types without a field
            // comparison stay out of the set.
            continue;
        }
        compared.insert(ref.type);
    }
    EXPECT_EQ(compared, (std::set<unsigned>{0, 1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(RealTables, DmidecodeComparison, ::testing::ValuesIn(RealTableNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             // Test names may hold only letters, digits and underscores, so a name
                             // such as "SuperMicro-X9DBL" becomes "SuperMicro_X9DBL".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
