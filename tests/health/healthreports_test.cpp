#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"
#include "common/health/eventlog/xevmodel.h"
#include "common/health/healthdriverfacade.h"
#include "common/health/healthgateway.h"
#include "common/health/model/dataimpl.h"
#include "common/health/model/metadataimpl.h"
#include "common/health/model/metadataregistry.h"
#include "common/health/objects/healthobjecttypes.h"
#include "common/health/reports/attributename.h"
#include "common/health/reports/failedmemorymodule.h"
#include "common/health/reports/healthreports.h"
#include "common/health/rom/romvariables.h"
#include "healthmachine.h"
#include "support/freshprocess.h"

namespace {

// While it lives, blocks of the allocator's small sizes come back at falling addresses
// (freed blocks are handed out last-freed first), so fields made one after another no
// longer lie in the order they were made. An allocator that does not reuse blocks
// this way leaves the order as it comes.
class FallingAddresses {
public:
    // The size has to be that of the objects whose order matters, because allocators commonly keep
    // separate free lists for each size.
    explicit FallingAddresses(std::size_t size, std::size_t count = 256)
    {
        std::vector<void*> blocks;
        for (std::size_t i = 0; i < count; ++i)
            blocks.push_back(::operator new(size));
        // Freed in rising order, the highest block is the last one freed and the first to come
        // back: blocks at 100, 200 and 300 are handed out again as 300, 200, 100.
        std::sort(blocks.begin(), blocks.end());
        for (void* b : blocks)
            ::operator delete(b);
    }
};

struct Property {
    std::string name, caption, value;
};

std::vector<Property> PropertiesOf(const XmlObject& element)
{
    std::vector<Property> out;
    for (const XmlObject* p : element.ChildrenNamed("property")) {
        out.push_back({p->GetAttribute("name"), p->GetAttribute("caption"), p->GetAttribute("value")});
        // The three attributes are read by name above; a count of exactly three rules out a
        // further one.
        EXPECT_EQ(p->GetAttributes().size(), 3u) << "no flag attribute";
    }
    return out;
}

std::vector<std::string> AttributeNames(const XmlObject& element)
{
    std::vector<std::string> names;
    for (const XmlAttributeView& a : element.GetAttributes())
        names.emplace_back(a.GetName());
    return names;
}

// The report's element, after checking its three attributes in their order.
XmlObject Report(const std::string& text, const std::string& name, const std::string& caption)
{
    XmlObject report(text);
    EXPECT_EQ(report.GetName(), "structure");
    // Comparing the whole list checks the order of the attributes and also that there is no
    // fourth.
    EXPECT_EQ(AttributeNames(report), (std::vector<std::string>{"name", "caption", "techDetail"}));
    EXPECT_EQ(report.GetAttribute("name"), name);
    EXPECT_EQ(report.GetAttribute("caption"), caption);
    EXPECT_EQ(report.GetAttribute("techDetail"), "1");
    return report;
}

TEST(AttributeName, CaptionsBecomeAttributeNames)
{
    // The first letter is lowered, and blanks inside the caption are dropped with the next letter
    // raised; other letters keep their case, so "APIC Mode" gives "aPICMode". Two blanks act as
    // one, a trailing blank disappears, and tab, line feed and carriage return count as blanks. A
    // leading blank is kept and raises nothing. Bytes outside ASCII pass through unchanged, even
    // after a dropped blank.
    const std::pair<std::string, std::string> cases[] = {
        {"Resilient Memory Info", "resilientMemoryInfo"},
        {"Configured for advanced ecc", "configuredForAdvancedEcc"},
        {"Supports RIV rate", "supportsRIVRate"},
        {"a  b", "aB"},
        {"APIC Mode", "aPICMode"},
        {"Kelvane Limit ", "kelvaneLimit"},
        {"Q", "q"},
        {"", ""},
        {" lead", " lead"},
        {"Last Reboot by KRV Event?", "lastRebootByKRVEvent?"},
        {"tab\tline\nfeed\rcr", "tabLineFeedCr"},
        {"Ünit \xE4x", "\xC3\x9Cnit\xE4x"},
    };
    for (const auto& [caption, name] : cases)
        EXPECT_EQ(makeAttributeName(caption), name) << caption;
}

TEST(AttributeName, OnlyAsciiLettersChangeCase)
{
    // Runs through all byte values. The cast makes those from 128 up negative where char is
    // signed, and they have to come back unchanged like digits and punctuation.
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        EXPECT_EQ(toUpperAscii(ch), c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : ch) << c;
        EXPECT_EQ(toLowerAscii(ch), c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : ch) << c;
    }
}

TEST(HealthReportFields, ComeInTheOrderOfTheirTableWhereverTheyLie)
{
    MetaDataRegistry registry;
    // The names are not in alphabetical order, so sorting by name would show as clearly as sorting
    // by address.
    const char* const names[] = {"Zeta", "Alpha", "Mid field", "Beta", "Omega", "Gamma"};
    std::unique_ptr<StructMetaDataImpl> type;
    {
        // Comes before the fields are made, so that their metadata objects take the freed blocks.
        FallingAddresses falling(sizeof(PropertyMetaDataImpl));
        std::vector<RecordField> fields;
        for (std::uint32_t i = 0; i < std::size(names); ++i)
            fields.push_back({names[i], registry.byteType, 5 - i, 1});
        type = BuildRecordType(registry, "Shuffled", fields);
    }
    StructDataImpl value(type.get());
    // The defaults are what the "0" checked for each property below comes from.
    value.fillDefaults(type.get());
    XmlObject element;
    writePropertiesToXml(value, element);
    std::vector<std::string> written;
    for (const Property& p : PropertiesOf(element)) {
        written.push_back(p.caption);
        EXPECT_EQ(p.name, makeAttributeName(p.caption));
        EXPECT_EQ(p.value, "0");
    }
    EXPECT_EQ(written, std::vector<std::string>(std::begin(names), std::end(names)));
}

// The expected captions in report order, with the mixed spelling of "ECC" and "ecc" as the report
// writes it. The tests rely on the positions: entries 0 and 1 are shown as numbers and the other
// 23 as Yes or No.
const char* const kMemoryFields[] = {"Number of modules",
                                     "Number of cartridges",
                                     "Supports hotplug",
                                     "Supports raid",
                                     "Supports online spare",
                                     "Supports single board mirrored",
                                     "Configured for raid",
                                     "Configured for online spare",
                                     "Configured for single board mirrored",
                                     "Supports hot add",
                                     "Configured for hot add",
                                     "Supports hot remove",
                                     "Configured for hot remove",
                                     "Supports verify",
                                     "Configured for verify",
                                     "Supports delay add",
                                     "Configured for delay add",
                                     "Supports RIV rate",
                                     "Configured RIV rate",
                                     "Supports alarm quiet",
                                     "Configured for alarm quiet",
                                     "Supports advanced ECC",
                                     "Configured for advanced ecc",
                                     "Supports dual board mirrored",
                                     "Configured for dual board mirrored"};

class HealthReportsTest : public HealthTest {};

TEST_F(HealthReportsTest, ResilientMemoryInfoListsEveryFieldInItsOrder)
{
    // 25 double words: 4 modules, 3 cartridges, "Supports raid" 5, the last -1, the rest 0.
    std::string record = "table 1700 0 0";
    // Each word is four bytes with the lowest first, so " 04 00 00 00" is 4. The 25 words make 100
    // bytes, and the 16 zero bytes added below bring the record to 116.
    for (int field = 0; field < 25; ++field) {
        const char* word = field == 0    ? " 04 00 00 00"
                           : field == 1  ? " 03 00 00 00"
                           : field == 3  ? " 05 00 00 00"
                           : field == 24 ? " ff ff ff ff"
                                         : " 00 00 00 00";
        record += word;
    }
    UseMachine(record + " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    ASSERT_TRUE(dvmIsHealthAvailable());  // the facade and its registry exist before the fields are made
    std::string text;
    {
        // Limited to this block so that the blocks are freed right before the report makes its
        // fields.
        FallingAddresses falling(sizeof(PropertyMetaDataImpl));
        text = buildResilientMemoryInfo();
    }
    XmlObject report = Report(text, "resilientMemoryInfo", "Resilient Memory Info");
    std::vector<Property> properties = PropertiesOf(report);
    ASSERT_EQ(properties.size(), std::size(kMemoryFields));
    for (std::size_t i = 0; i < properties.size(); ++i) {
        EXPECT_EQ(properties[i].caption, kMemoryFields[i]);
        EXPECT_EQ(properties[i].name, makeAttributeName(kMemoryFields[i]));
        // Both 5 and -1 have to come out as "Yes", so a flag counts as set when it is not zero,
        // not only when it is 1.
        const char* expected = i == 0 ? "4" : i == 1 ? "3" : i == 3 || i == 24 ? "Yes" : "No";
        EXPECT_EQ(properties[i].value, expected) << kMemoryFields[i];
    }
    // One line means that the whole report is made from a single request for the table.
    EXPECT_EQ(Journal("health-table 1700").size(), 1u);
}

TEST_F(HealthReportsTest, ResilientMemoryInfoWithoutItsRecordHasTheDefaults)
{
    UseMachine("version 4 0 0");
    XmlObject report = Report(buildResilientMemoryInfo(), "resilientMemoryInfo", "Resilient Memory Info");
    std::vector<Property> properties = PropertiesOf(report);
    // A table that cannot be read does not empty the report: all 25 items are still listed, with
    // the number at 0 and the flag at "No".
    ASSERT_EQ(properties.size(), 25u) << "the object's values of its last refresh, here none";
    EXPECT_EQ(properties[0].value, "0");
    EXPECT_EQ(properties[2].value, "No");
}

TEST_F(HealthReportsTest, WithoutTheHealthDriverThereIsNothingToReportOrSearch)
{
    UseMachineWithoutDriver();
    EXPECT_EQ(buildResilientMemoryInfo(), "");
    // The values are slot, module and logSearched, set to numbers the search would not leave by
    // chance. Without a driver logSearched still goes from 5 to 0, while slot and module stay as
    // they were.
    MemoryModuleLocation location{7, 8, 5};
    EXPECT_FALSE(findFailedMemoryModule(location));
    EXPECT_EQ(location.logSearched, 0);
    EXPECT_EQ(location.slot, 7);
    EXPECT_EQ(location.module, 8);
    EXPECT_TRUE(Journal("health-").empty());
}

// An event log of the given entries ("ID CLASS CODE SEVERITY [bytes SLOT MODULE]").
std::string EventLog(const std::string& entries)
{
    // Entries have to bring their own line breaks; without the last one "end" would join the final
    // entry.
    return "event-log\n" + entries + "end\n";
}

TEST_F(HealthReportsTest, TheEventLogNamesAFailedMemoryModule)
{
    struct Case {
        const char* what;
        const char* entries;
        bool found;
        int slot, module;
    };
    // A match needs class 3, code 1 and a severity of 9 or 15; the first byte is the slot and the
    // second the module. In the last but one case entry 1 has module 0 and entry 2 is repaired, so
    // entry 3 ends the search with slot 2 and module 5, and entry 4 is not reported.
    const Case cases[] = {
        {"caution", "entry 1 3 1 9 bytes 00 02\n", true, 0, 2},
        {"failed", "entry 1 3 1 15 bytes 04 01\n", true, 4, 1},
        {"repaired is not failed", "entry 1 3 1 6 bytes 00 02\n", false, 70, 80},
        {"another class", "entry 1 4 1 15 bytes 00 02\n", false, 70, 80},
        {"another code", "entry 1 3 2 15 bytes 00 02\n", false, 70, 80},
        // Module 0 names none; the location keeps the last record looked at.
        {"module 0", "entry 1 3 1 15 bytes 03 00\n", false, 3, 0},
        {"the first that names one",
         "entry 1 3 1 9 bytes 01 00\nentry 2 3 1 6 bytes 09 09\n"
         "entry 3 3 1 15 bytes 02 05\nentry 4 3 1 15 bytes 06 07\n",
         true, 2, 5},
        {"an empty log", "", false, 70, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round replaces the machine but keeps the facade and the availability answer of the
        // first one, so the cases also depend on the log being read anew.
        UseMachine("version 3 4 0", EventLog(c.entries));
        // No entry uses 70 or 80, so finding them afterwards shows that the search wrote nothing
        // to the location.
        MemoryModuleLocation location{70, 80, 0};
        EXPECT_EQ(findFailedMemoryModule(location), c.found);
        // Reports that the log was looked through, not that something was found: it is 1 for the
        // empty log too.
        EXPECT_EQ(location.logSearched, 1);
        EXPECT_EQ(location.slot, c.slot);
        EXPECT_EQ(location.module, c.module);
    }
}

TEST_F(HealthReportsTest, AnEventRecordsFieldsComeHeaderFirstThenItsOwn)
{
    // After slot 4 and module 2, the bytes 53 4e 31 00 are the text "SN1" with its terminating
    // zero.
    UseMachine("version 3 4 0", EventLog("entry 1 3 1 9 bytes 04 02 53 4e 31 00\n"));
    HealthDriverFacade* facade = getHealthDriverFacade();
    ASSERT_NE(facade, nullptr);
    facade->readXevLog();
    // Has to stop the test on failure, because record 0 is fetched next.
    ASSERT_EQ(facade->xevRecordCount(), 1u);
    XmlObject element;
    writePropertiesToXml(*facade->getXevRecord(0)->getData(), element);
    std::vector<std::string> captions, values;
    for (const Property& p : PropertiesOf(element)) {
        captions.push_back(p.caption);
        values.push_back(p.value);
    }
    // The first four fields are the header and the last three belong to this kind of event, so
    // slot, module and serial number are found at positions 4, 5 and 6. Severity 9 is written as
    // "Caution".
    EXPECT_EQ(captions, (std::vector<std::string>{"Severity", "Count", "InitialUpdate", "LastUpdate", "Slot", "Module",
                                                  "Serial Number"}));
    EXPECT_EQ(values[0], "Caution");
    EXPECT_EQ(values[4], "4");
    EXPECT_EQ(values[5], "2");
    EXPECT_EQ(values[6], "SN1");
}

TEST_F(HealthReportsTest, OnThisMachineWithoutTheHealthDriverNothingIsReportedOrRead)
{
    // No simulated machine: the Linux machine, which has no health driver. A process
    // takes its machine once, and this one may already share a simulated one.
    InFreshProcess([] {
        EXPECT_EQ(buildResilientMemoryInfo(), "");
        EXPECT_EQ(buildKrvInfo(), "");
        EXPECT_EQ(buildApicInfo(), "");
        MemoryModuleLocation location;
        EXPECT_FALSE(findFailedMemoryModule(location));
        EXPECT_EQ(location.logSearched, 0);
        uint8_t area[16] = {};
        uint32_t length = sizeof area;
        EXPECT_FALSE(readRomEv("ZWSBKT", area, &length));
        // False also stands for a setting that could not be read, so it does not prove that the
        // flag is set.
        EXPECT_FALSE(isRomSettingsFlagClear());
        const uint8_t value[] = {1};
        // The length is passed by pointer and the read above may have changed it, so it is set
        // again before the write.
        length = sizeof value;
        EXPECT_FALSE(writeRomEv("ZWSBKT", value, &length));
    });
}

TEST_F(HealthReportsTest, EverySearchReadsTheLogAgain)
{
    auto machine = UseMachine("version 3 4 0", EventLog("entry 1 3 1 6 bytes 00 02\n"));
    MemoryModuleLocation location;
    EXPECT_FALSE(findFailedMemoryModule(location));
    // Changes the entry inside the running machine from 6, repaired, to 15, failed. The second
    // search can succeed only if it does not reuse the records of the first.
    machine->health.eventLog.entries.begin()->second.severity = 15;
    EXPECT_TRUE(findFailedMemoryModule(location));
    EXPECT_EQ(location.module, 2);
}

TEST(KrvValueText, TheTimeoutIsASignedByteAndTextsStayInsideTheArea)
{
    // The time-out is the third byte taken as signed: 0x0F is 15, and 0xF0 is 240 - 256 = -16. Two
    // bytes do not reach it, and the answer is then "0".
    const unsigned char timeout[] = {0, 0, 0x0F}, negative[] = {0, 0, 0xF0}, shorter[] = {7, 7};
    EXPECT_EQ(krvValueText("ZWHCPR", timeout, 3), "15");
    EXPECT_EQ(krvValueText("ZWHCPR", negative, 3), "-16");
    EXPECT_EQ(krvValueText("ZWHCPR", shorter, 2), "0");
    const unsigned char digits[] = {'1', '2', '3', '4', '5', 0, 0};
    // A text ends at its first zero byte or at the given length, whichever comes first, so length
    // 3 cuts "12345" to "123" although more digits follow.
    EXPECT_EQ(krvValueText("ZWHDON", digits, 5), "12345");
    EXPECT_EQ(krvValueText("ZWHDON", digits, 3), "123") << "to the length read back";
    const unsigned char inside[] = {'A', 'B', 0, 'C', 'D'};
    EXPECT_EQ(krvValueText("ZWHSTS", inside, 5), "AB");
    // An area of 1000 bytes without a zero byte, and more text past it.
    std::vector<unsigned char> memory(1100, 'x');
    // The zero lies past the 1000-byte area but inside the vector. Code that ignored the limit
    // would return 1050 characters and fail the comparison instead of running off the buffer.
    memory[1050] = 0;
    EXPECT_EQ(krvValueText("ZWHPNM", memory.data(), 1000), std::string(1000, 'x'));
    EXPECT_EQ(krvValueText("ZWHPNM", memory.data(), 4000), std::string(1000, 'x')) << "never past the area";
}

// A server whose controller holds `variables` (each test a process of its own).
class IpmiReportsTest : public HealthTest {
protected:
    std::shared_ptr<SimMachine> UseServer(const std::string& variables)
    {
        // The variables go into the controller's block, which follows the health driver's. The
        // machine has to be installed before the libraries are loaded, since ShareWithLibraries
        // compares it with the one in place.
        auto machine = UseMachine("version 3 4 0", "device bmc\n" + variables + "end\n");
        ShareWithLibraries(machine);
        return machine;
    }
    static void Set(const std::shared_ptr<SimMachine>& machine, const char* name, std::vector<uint8_t> value)
    {
        // Writes to the running machine, so the next report sees the new value without another
        // UseServer; a name that is not there yet is added.
        machine->health.romVariables[name].value = std::move(value);
    }
};

// Two entries test where a text ends: ZWHDIS has a zero after "En" with two more letters behind
// it, and ZWHRCN is the single byte 33, the digit 3, without a terminator. The third byte of
// ZWHCPR, 0x0f, is the 15 in the report.
const char kKrvVariables[] =
    "rom-variable ZWHSTS text OK\n"
    "rom-variable ZWHCPR bytes 00 00 0f\n"
    "rom-variable ZWHDIS bytes 45 6e 00 61 62\n"
    "rom-variable ZWHDOS text Off\n"
    "rom-variable ZWHDON text 12345\n"
    "rom-variable ZWHPGN text On\n"
    "rom-variable ZWHPNM text 5551234\n"
    "rom-variable ZWHRST text No\n"
    "rom-variable ZWHRCN bytes 33\n"
    "rom-variable ZWHRLM text 10\n";

TEST_F(IpmiReportsTest, KrvInfoShowsTenVariablesInTheirOrder)
{
    auto machine = UseServer(kKrvVariables);
    XmlObject report = Report(buildKrvInfo(), "kRVInfo", "KRV Info");
    const std::vector<Property> expected = {
        {"kelvaneStatus", "Kelvane Status", "OK"},     {"kelvaneTimeout", "Kelvane Timeout", "15"},
        {"dialInStatus", "Dial In Status", "En"},      {"dialOutStatus", "Dial Out Status", "Off"},
        {"dialOutNumber", "Dial Out Number", "12345"}, {"pagerStatus", "Pager Status", "On"},
        {"pagerNumber", "Pager Number", "5551234"},    {"lastRebootByKRVEvent?", "Last Reboot by KRV Event?", "No"},
        {"kelvaneCount", "Kelvane Count", "3"},        {"kelvaneLimit", "Kelvane Limit", "10"},
    };
    std::vector<Property> properties = PropertiesOf(report);
    ASSERT_EQ(properties.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(properties[i].name, expected[i].name);
        EXPECT_EQ(properties[i].caption, expected[i].caption);
        EXPECT_EQ(properties[i].value, expected[i].value) << expected[i].caption;
    }
    // Taken before the variables are changed, so it holds the ten reads of the first report only.
    const std::vector<std::string> reads = Journal("bmc 0x36 0x2");
    ASSERT_EQ(reads.size(), 10u);
    // After 04 comes the length with its low byte first, e8 03 for 0x03e8 or 1000, and then the
    // variable's name in ASCII.
    EXPECT_EQ(reads[0].rfind("bmc 0x36 0x2 04 e8 03 5a 57 48 53 54 53 00 00 00 = ", 0), 0u) << "1000 bytes asked";

    // A negative time-out; a variable that cannot be read gives no item.
    Set(machine, "ZWHCPR", {0, 0, 0xF0});
    machine->health.romVariables.erase("ZWHDIS");
    properties = PropertiesOf(XmlObject(buildKrvInfo()));
    // With ZWHDIS gone there are nine items, and "Dial Out Status" moves up from position 3 to
    // position 2.
    ASSERT_EQ(properties.size(), 9u);
    EXPECT_EQ(properties[1].value, "-16");
    EXPECT_EQ(properties[2].caption, "Dial Out Status");
}

TEST_F(IpmiReportsTest, ApicInfoNamesTheModeOfItsTwoBits)
{
    auto machine = UseServer("rom-variable ZWSBKT bytes 00 08\n");
    // The mode is in bits 2 and 3 of the second byte: 0x08 has 10, 0x0C has 11, 0x04 has 01, and
    // 0x03 and 0xF3 both have 00. The last two differ in the bits around these, which must not
    // matter.
    const std::pair<uint8_t, const char*> cases[] = {
        {0x08, "Full Table"}, {0x0C, "Disabled"}, {0x03, "Undefined"}, {0x04, "Mapped"}, {0xF3, "Undefined"}};
    for (const auto& [byte1, mode] : cases) {
        // The two bytes after the mode are all ones, so a report that looked at the wrong byte
        // would show another mode.
        Set(machine, "ZWSBKT", {0, byte1, 0xFF, 0xFF});
        std::vector<Property> properties = PropertiesOf(Report(buildApicInfo(), "aPICInfo", "APIC Info"));
        ASSERT_EQ(properties.size(), 1u);
        EXPECT_EQ(properties[0].name, "aPICMode");
        EXPECT_EQ(properties[0].caption, "APIC Mode");
        EXPECT_EQ(properties[0].value, mode) << int{byte1};
    }
    machine->health.romVariables.erase("ZWSBKT");
    // An unreadable variable leaves a report element without items, unlike a missing health
    // driver, which gives an empty text.
    EXPECT_TRUE(PropertiesOf(Report(buildApicInfo(), "aPICInfo", "APIC Info")).empty());
}

TEST_F(IpmiReportsTest, WithoutIpmiTheReportsHaveNoItems)
{
    // The variables are put in the health driver's block and there is no controller, so they exist
    // but can be reached only through the driver. The last line needs no break, because UseMachine
    // adds one.
    ShareWithLibraries(UseMachine(std::string("version 3 4 0\n") + kKrvVariables + "rom-variable ZWSBKT bytes 00 08"));
    EXPECT_TRUE(PropertiesOf(Report(buildKrvInfo(), "kRVInfo", "KRV Info")).empty());
    EXPECT_TRUE(PropertiesOf(Report(buildApicInfo(), "aPICInfo", "APIC Info")).empty());
    EXPECT_TRUE(Journal("health-rom").empty()) << "the reports read through IPMI only";
}

TEST_F(IpmiReportsTest, WithoutTheHealthDriverTheReportsAreEmpty)
{
    // Here the controller is present and holds the variables, and only the health driver is
    // missing. The empty texts and the journal without a "bmc" line show that the driver is
    // checked before IPMI is used.
    auto machine = UseMachineWithoutDriver(std::string("device bmc\n") + kKrvVariables + "end\n");
    ShareWithLibraries(machine);
    EXPECT_EQ(buildKrvInfo(), "");
    EXPECT_EQ(buildApicInfo(), "");
    EXPECT_TRUE(Journal("bmc").empty());
}

}  // namespace
