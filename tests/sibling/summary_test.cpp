// The PCI summary the sibling library writes, read back the way the component's readers
// read it, for the real machine's sysfs and for a simulated machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "standins/kestu_dl/pciids.h"
#include "standins/kestu_dl/simfunctions.h"
#include "standins/kestu_dl/sysfsfunctions.h"
#include "standins/sim/simmachine.h"
#include "support/testmachine.h"
#include "testpaths.h"

namespace fs = std::filesystem;

namespace {

// The caption holds an ampersand, angle brackets and quotes, so it comes back unchanged only if
// the writer escapes it and the reader undoes that. The numbers include hexadecimal letters, which
// makes the case of the digits matter.
SummaryFunction Sample()
{
    SummaryFunction f;
    f.bus = 28;
    f.device = 3;
    f.function = 2;
    f.vendorId = 0x1217;
    f.deviceId = 0x7120;
    f.subVendorId = 0x10cf;
    f.subsystemId = 0x1346;
    f.revisionId = 0x0a;
    f.classCode = 0x08;
    f.subClassCode = 0x05;
    f.bar0 = 0xf6a00800;
    f.ioPortBase = 0xe801;
    f.slotNumber = 12;
    f.caption = "SD Host <controller> & \"friends\"";
    return f;
}

TEST(PciSummary, ReadersFindFunctionsByTheirOwnQueries)
{
    // This one sorts before Sample() by bus but is handed over second, which is what the order
    // check at the end relies on.
    SummaryFunction other = Sample();
    other.bus = 0;
    other.device = 31;
    const XmlObject summary(WritePciSummary({Sample(), other}));

    // The forms the component's readers query with: "%04X" identifiers, "%X" function,
    // "%02Xh" revision, decimal bus/device/function in property predicates.
    const char* byIds =
        "structure[$vendorID='1217' $deviceID='7120' $subVendorID='10CF' "
        "$subsystemID='1346' $function='2' $revisionID='0Ah']";
    // Both functions carry these identifiers, so the query matches either. The checks on the
    // result below read only fields that the two share.
    const XmlObject* found = summary.SelectFirst(byIds);
    ASSERT_NE(found, nullptr);
    EXPECT_NE(summary.SelectFirst("structure[$bus='28' $device='3' $function='2']"), nullptr);
    EXPECT_EQ(found->GetProperty("slotNumber"), "12");
    EXPECT_EQ(found->GetProperty("caption"), Sample().caption);
    EXPECT_EQ(found->GetAttribute("description"), Sample().caption);
    EXPECT_EQ(found->GetAttribute("caption"), Sample().caption);  // the card discovery reads it there
    EXPECT_EQ(HexToNumber(found->GetProperty("BAR0")), 0xf6a00800u);
    EXPECT_EQ(HexToNumber(found->GetProperty("ioPortBaseAddress0")), 0xe801u);
    EXPECT_EQ(HexToNumber(found->GetProperty("classCode")), 0x08u);
    EXPECT_EQ(HexToNumber(found->GetProperty("subClassCode")), 0x05u);

    // Ordered by bus, device and function whatever order the functions came in.
    ASSERT_EQ(summary.ChildrenNamed("structure").size(), 2u);
    EXPECT_EQ(summary.ChildrenBegin()->GetProperty("bus"), "0");
    EXPECT_EQ(summary.ChildrenBegin()->GetProperty("device"), "31");
}

TEST(PciSummary, IsWrittenInTheElementModelsOwnForm)
{
    // The tab must survive as a character reference, the two bytes of the accented letter are
    // valid UTF-8 and stay, and the lone FF ends the caption.
    SummaryFunction cut = Sample();
    cut.bus = 255;
    cut.caption = "tab\there \xC3\xA9\xFF dropped from the bad byte on";
    SummaryFunction bare = Sample();
    // An empty caption must still be written as empty attributes, not left out.
    bare.caption.clear();
    const std::string text = WritePciSummary({cut, Sample(), bare});
    // Read and written again by the model, the text comes back byte for byte.
    EXPECT_EQ(XmlObject(text).ToString(), text);
    EXPECT_NE(text.find("caption=\"tab&#09;here \xC3\xA9\">"), std::string::npos);
    EXPECT_NE(text.find("description=\"\" caption=\"\">"), std::string::npos);

    const std::string one = WritePciSummary({Sample()});
    const std::string head =
        "<pciSummary>\n"
        "  <structure name=\"pciDevice\" description=\"SD Host &lt;controller&gt; &amp; &quot;friends&quot;\" "
        "caption=\"SD Host &lt;controller&gt; &amp; &quot;friends&quot;\">\n"
        "    <property name=\"bus\" value=\"28\"/>\n";
    // Comparing a prefix of the same length makes a failure print both texts, which a search would
    // not do.
    EXPECT_EQ(one.substr(0, head.size()), head);
    EXPECT_NE(one.find("    <property name=\"revisionID\" value=\"0Ah\"/>\n"
                       "    <property name=\"classCode\" value=\"08\"/>\n"),
              std::string::npos);
    EXPECT_NE(one.find("    <property name=\"BAR0\" value=\"F6A00800\"/>\n"
                       "    <property name=\"ioPortBaseAddress0\" value=\"E801\"/>\n"
                       "  </structure>\n</pciSummary>\n"),
              std::string::npos);
    // Without functions the root is a single self-closing element.
    EXPECT_EQ(WritePciSummary({}), "<pciSummary/>\n");
}

TEST(PciSummary, CaptionsComeFromPciIdsWhenKnown)
{
    // The text follows the layout of pci.ids: vendors at the margin, devices after one tab,
    // subsystems after two, and class lines beginning with C.
    std::istringstream ids(
        "# comment\n8086  Intel Corporation\n\t1237  440FX - 82441FX PMC\n"
        "\t\t1af4 1100  Qemu virtual machine\n1af4  Red Hat, Inc.\nC 00  Unclassified device\n");
    const PciIds names(ids);
    EXPECT_EQ(names.Caption(0x8086, 0x1237, 6, 0), "Intel Corporation 440FX - 82441FX PMC");
    // The vendor is listed but this device is not, so the caption falls back to numbers
    // altogether. Class 2 and subclass 0 make the "0200".
    EXPECT_EQ(names.Caption(0x1af4, 0x1000, 2, 0), "PCI device 1AF4:1000 (class 0200)");
    EXPECT_EQ(names.Caption(0x1234, 0x1111, 3, 0), "PCI device 1234:1111 (class 0300)");
}

// Address and the four identifiers of every function of an lspci dump, read from its text.
std::map<std::string, std::string> DumpIdentifiers(const std::string& path)
{
    std::ifstream in(path);
    std::map<std::string, std::string> ids;
    // Only a line that begins with a two-digit lower-case address and a blank opens a function,
    // such as "1c:03.2 ".
    const std::regex header(R"(^([0-9a-f]{2}):([0-9a-f]{2})\.([0-7]) )");
    std::string line, current;
    std::vector<std::string> bytes;
    auto finish = [&] {
        // The subsystem identifiers end at offset 2Fh, so a function with fewer than 30h dumped
        // bytes is left out. Configuration space is little-endian and the bytes are swapped: 86 80
        // at offset 0 becomes "8086".
        if (!current.empty() && bytes.size() >= 0x30)
            ids[current] =
                bytes[1] + bytes[0] + bytes[3] + bytes[2] + bytes[0x2d] + bytes[0x2c] + bytes[0x2f] + bytes[0x2e];
        // Cleared even when nothing was stored, so the bytes of one function never run into the
        // next.
        current.clear();
        bytes.clear();
    };
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, header)) {
            finish();
            // The address is turned into decimal bus and device, the form of the summary:
            // "1c:03.2" becomes "28:3.2".
            current = std::to_string(std::stoi(m[1], nullptr, 16)) + ":" +
                      std::to_string(std::stoi(m[2], nullptr, 16)) + "." + m[3].str();
        } else if (line.size() > 4 && line.find(':') <= 3) {
            // A row such as "10: 00 01" has its colon within the first four characters. The row's
            // offset is dropped, so the rows have to follow each other from 00 without gaps for
            // the indices above to hold.
            std::istringstream hex(line.substr(line.find(':') + 1));
            std::string byte;
            while (hex >> byte)
                bytes.push_back(byte);
        }
    }
    // No header follows the last function, so it has to be stored here.
    finish();
    return ids;
}

std::map<std::string, std::string> SummaryIdentifiers(const XmlObject& summary)
{
    std::map<std::string, std::string> ids;
    for (auto f = summary.ChildrenBegin(); f != summary.ChildrenEnd(); ++f) {
        // The same order as in DumpIdentifiers, so that the two maps can be compared as text.
        const std::string ids4 = f->GetProperty("vendorID") + f->GetProperty("deviceID") +
                                 f->GetProperty("subVendorID") + f->GetProperty("subsystemID");
        // The summary writes upper-case digits, while the dump and the sysfs comparison use lower
        // case. The cast to unsigned char keeps tolower away from negative values.
        std::string lower;
        for (char c : ids4)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ids[f->GetProperty("bus") + ":" + f->GetProperty("device") + "." + f->GetProperty("function")] = lower;
    }
    return ids;
}

TEST(PciSummary, SimulatedMachineListsTheDumpFunctionForFunction)
{
    const std::string dump = TestDataDir("pci") + "/tree-fujitsu-p8010.lspci";
    auto machine = DescribedMachine("pci-dump " + dump + "\n", TestSourceDir());
    const XmlObject summary(WritePciSummary(ReadSimFunctions(*machine)));
    const auto expected = DumpIdentifiers(dump);
    // The fixed count keeps a dump that was not found or not parsed from passing as an empty
    // comparison.
    ASSERT_EQ(expected.size(), 22u);
    // Bridges have no subsystem fields in their header: the summary shows 0000 there.
    auto actual = SummaryIdentifiers(summary);
    for (auto& [address, ids] : actual) {
        const auto it = expected.find(address);
        ASSERT_NE(it, expected.end()) << address;
        // The first eight digits are vendor and device. The subsystem half is left out of this
        // loop because of the bridges.
        EXPECT_EQ(ids.substr(0, 8), it->second.substr(0, 8)) << address;
    }
    // With every listed address found in the dump, equal sizes mean that no function of the dump
    // is missing.
    EXPECT_EQ(actual.size(), expected.size());
    const XmlObject* host = summary.SelectFirst("structure[$bus='0' $device='0' $function='0']");
    ASSERT_NE(host, nullptr);
    // The loop left the subsystem fields unchecked, so they are checked here on a function that
    // has them.
    EXPECT_EQ(host->GetProperty("subVendorID") + host->GetProperty("subsystemID"), "10CF13F2");
    EXPECT_EQ(host->GetProperty("revisionID"), "03h");
    EXPECT_EQ(host->GetProperty("caption").rfind("Host bridge: ", 0), 0u);
}

TEST(PciSummary, SimulatedSlotAndCaptionLinesReachTheSummary)
{
    // The bytes are in memory order: vendor 8086, device 1010. The bus "02" is hexadecimal here
    // and is queried as decimal 2 below.
    auto machine = DescribedMachine(
        "function 02:00.0\n"
        "  bytes 0x00 86 80 10 10\n"
        "  caption \"Test card\"\n"
        "  slot 7\n"
        "end\n",
        TestSourceDir());
    const XmlObject summary(WritePciSummary(ReadSimFunctions(*machine)));
    const XmlObject* card = summary.SelectFirst("structure[$bus='2']");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetProperty("slotNumber"), "7");
    EXPECT_EQ(card->GetProperty("caption"), "Test card");
}

// A sysfs identifier file holds text such as "0x8086"; stoul with base 16 accepts the prefix. An
// unreadable file leaves the text empty and stoul throws, which fails the test.
unsigned long SysfsHex(const fs::path& file)
{
    std::ifstream in(file);
    std::string text;
    in >> text;
    return std::stoul(text, nullptr, 16);
}

TEST(PciSummary, RealMachineListsWhatSysfsShows)
{
    const fs::path devices = "/sys/bus/pci/devices";
    if (!fs::exists(devices))
        GTEST_SKIP() << "no PCI in sysfs";
    std::map<std::string, std::string> expected;
    for (const auto& entry : fs::directory_iterator(devices)) {
        const std::string name = entry.path().filename().string();
        // The summary's addresses have no PCI domain, so functions outside domain 0000 are left
        // out. In "0000:00:1f.3" the bus starts at 5, the device at 8 and the function at 11.
        if (name.rfind("0000:", 0) != 0)
            continue;
        const std::string address = std::to_string(std::stoi(name.substr(5, 2), nullptr, 16)) + ":" +
                                    std::to_string(std::stoi(name.substr(8, 2), nullptr, 16)) + "." +
                                    name.substr(11, 1);
        // Four lower-case digits each, in the order SummaryIdentifiers joins them.
        expected[address] =
            FormatString("%04lx%04lx%04lx%04lx", SysfsHex(entry.path() / "vendor"), SysfsHex(entry.path() / "device"),
                         SysfsHex(entry.path() / "subsystem_vendor"), SysfsHex(entry.path() / "subsystem_device"));
    }
    const XmlObject summary(WritePciSummary(ReadSysfsFunctions()));
    // Unlike the simulated comparison, this one covers all sixteen digits and both directions,
    // since the maps must be equal.
    EXPECT_EQ(SummaryIdentifiers(summary), expected);
}

}  // namespace
