// PCI Express cards in process: the capability walk, discovery over a summary, the
// description with its link texts, the switches that leave the width and speed test
// out, and the link tests' parsing and verdicts.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "common/foundation/pmrerror.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "hotplug_fixture.h"
#include "pci/pciexpresscard.h"
#include "pci/pciexpresslink.h"
#include "pci/pciexpresslinktests.h"
#include "pci/pcisummary.h"

namespace {

// Link Capabilities x16 8.0 GT/s and Link Status x8 5.0 GT/s unless a function says
// otherwise; the capability at 0x40 unless the list says otherwise.
constexpr const char* kMachine = R"(
memory 0xf0000 0x10000 file ../data/smbios/SuperMicro-X9DBL.bin read-only
memory-bytes 0xf0018 20 00 0f 00
health-driver
  slot 08:00.1 9
end
# a list of two: power management at 0x40, PCI Express at 0x50
function 01:00.0
  bytes 0x34 40
  bytes 0x40 01 50
  bytes 0x50 10 00 02 00
  bytes 0x5c 03 01 00 00
  bytes 0x62 82 00
end
# a pointer into the header: no list
function 02:00.0
  bytes 0x34 3c
  bytes 0x3c 10 00
end
# a list that loops back on itself
function 03:00.0
  bytes 0x34 40
  bytes 0x40 05 48
  bytes 0x48 01 40
end
# 04:00.0 is absent and reads all ones
# a list without the capability
function 05:00.0
  bytes 0x34 40
  bytes 0x40 09 00
end
# status speed code 4, x2
function 06:00.0
  bytes 0x34 40
  bytes 0x40 10 00
  bytes 0x52 24 00
end
function 07:00.0
  bytes 0x34 40
  bytes 0x40 10 00
end
function 08:00.1
  bytes 0x34 40
  bytes 0x40 10 00
end
function 09:01.0
  bytes 0x34 40
  bytes 0x40 10 00
end
function 0a:00.0
  bytes 0x34 40
  bytes 0x40 10 00
end
function 0b:00.0
  bytes 0x34 40
  bytes 0x40 10 00
end
function 0c:00.0
  bytes 0x34 40
  bytes 0x40 10 00
  bytes 0x4c 83 00 00 00
  bytes 0x52 83 00
end
# the link is down: x8 2.5 GT/s capable, width 0
function 0d:00.0
  bytes 0x34 40
  bytes 0x40 10 00
  bytes 0x4c 81 00 00 00
  bytes 0x52 01 00
end
)";

// The identifiers and class codes are text, so that a case can choose the letter case that
// discovery sees, as "10b5" does.
struct SummaryFunction {
    int bus, device, function;
    const char* vendor;
    const char* deviceId;
    const char* classCode;
    const char* subClassCode;
    int slot;
    const char* caption;
};

// Values are pasted into the XML unescaped, so a caption must not hold quotes or markup
// characters.
std::string Summary(const std::vector<SummaryFunction>& functions)
{
    std::string text = "<pciSummary>";
    for (const SummaryFunction& f : functions)
        text += FormatString(
            "<structure name='pciDevice' caption='%s'><property name='bus' value='%d'/>"
            "<property name='device' value='%d'/><property name='function' value='%d'/>"
            "<property name='vendorID' value='%s'/><property name='deviceID' value='%s'/>"
            "<property name='classCode' value='%s'/><property name='subClassCode' value='%s'/>"
            "<property name='slotNumber' value='%d'/></structure>",
            f.caption, f.bus, f.device, f.function, f.vendor, f.deviceId, f.classCode, f.subClassCode, f.slot);
    return text + "</pciSummary>";
}

// Each test starts with the machine above, whose functions are told apart by bus number; a test
// picks its situation by choosing the bus.
class PciExpressCards : public HotplugTest {
protected:
    void SetUp() override
    {
        HotplugTest::SetUp();
        UseMachine(kMachine);
    }

    // The cards discovery makes: name|bus:device.function|slot|vendor:device|tests.
    std::vector<std::string> Discover(const std::vector<SummaryFunction>& functions)
    {
        // The summary is shared by the whole process, so it has to be replaced before discovery
        // runs.
        ProcessPciSummary() = PciSummary::FromText(Summary(functions));
        PCITestComponent& component = Component();
        // Cards of an earlier call are dropped first, so the result holds only what this summary
        // produces.
        component.DeleteDevices();
        component.PciExpressCardDiscovery();
        std::vector<std::string> cards;
        for (Device* device : component.GetDevices()) {
            // The component may hold devices of other kinds; they are left out of the result.
            auto* card = dynamic_cast<PciExpressCard*>(device);
            if (card == nullptr)
                continue;
            // The identifiers and the offered tests are read from the card's own description, so
            // the result shows what a client would see and not what the summary said.
            XmlObject element("<device/>");
            card->DoID(element, false);
            std::string tests;
            for (const XmlObject* test : element.ChildrenNamed("test"))
                tests += " " + test->GetAttribute("name");
            // Each test name was added with a space in front, and the substr at the end removes
            // the first one; a card without tests ends in a bare "|".
            cards.push_back(FormatString("%s|%u:%u.%u|%u|%s:%s|", card->GetName().c_str(), card->GetBus(),
                                         card->GetDeviceNumber(), card->GetFunction(), card->GetSlotNumber(),
                                         element.GetProperty("vendorID").c_str(),
                                         element.GetProperty("deviceID").c_str()) +
                            tests.substr(tests.empty() ? 0 : 1));
        }
        return cards;
    }

    // Whether the card offers the width and speed test.
    bool OffersWidthSpeedTest(const std::string& caption)
    {
        PciExpressCard card("PciExpressCard0", 0x8086, 0x10D3, 1, 0, 0, 4);
        // Must come before DoID, because the skip rules are matched against this caption while the
        // card describes itself.
        card.SetSummaryCaption(caption);
        XmlObject element("<device/>");
        card.DoID(element, false);
        return element.SelectFirst("test", "@name='ExpressWidthSpeedTest'") != nullptr;
    }
};

// Bus 1 needs one step, from 0x40 to 0x50. Bus 2 points to 0x3c, inside the header, and must give
// nothing although the byte there is the wanted identifier 0x10. Bus 3 goes 0x40, 0x48, 0x40 and
// so on, so the walk has to stop by itself. Bus 5 has one other capability whose next pointer is
// 0.
TEST_F(PciExpressCards, TheCapabilityWalkEndsOnEveryList)
{
    const struct {
        std::uint8_t bus;
        std::optional<std::uint8_t> offset;
    } cases[] = {
        {0x01, 0x50},         {0x02, std::nullopt}, {0x03, std::nullopt},
        {0x04, std::nullopt}, {0x05, std::nullopt}, {0x06, 0x40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindPciExpressCapability(c.bus, 0, 0), c.offset) << int(c.bus);

    // The registers lie 0x0c and 0x12 past the capability, at 0x5c and 0x62. The first reads
    // 0x0103: speed code 3 in the low four bits, width 0x100, which is 16 lanes shifted up by
    // four. The second reads 0x0082: code 2 and width 0x80, x8.
    const PciExpressLink link = ReadPciExpressLink(1, 0, 0);
    EXPECT_TRUE(link.found);
    EXPECT_EQ(link.MaxWidth(), 0x100u);
    EXPECT_EQ(link.MaxSpeed(), 3u);
    EXPECT_EQ(link.Width(), 0x80u);
    EXPECT_EQ(link.Speed(), 2u);
    const PciExpressLink none = ReadPciExpressLink(4, 0, 0);
    EXPECT_FALSE(none.found);
    // Both registers must be zero here, so the all-ones answer of an absent function never passes
    // for a link.
    EXPECT_EQ(none.capabilities | none.status, 0u);
}

// A function needs the capability and, unless it is one of the known switches, a slot number other
// than 0. The names count only the cards made, so dropped functions leave no gaps.
TEST_F(PciExpressCards, DiscoveryMakesACardOfEachExpressFunctionInANumberedSlot)
{
    const std::string both = "PciExpressLaneSpeedTest ExpressWidthSpeedTest";
    // Buses are decimal here: 10, 11 and 12 are 0a, 0b and 0c in the machine. Bus 7 is dropped
    // although it has both a slot and the capability, being a bridge. Bus 9 is at device 1 and bus
    // 11 spells its vendor in lower case; neither is taken as a switch. Bus 12 appears twice and
    // makes two cards: class 0C/04 loses the width and speed test, 0C/03 keeps it.
    EXPECT_EQ(Discover({
                  {1, 0, 0, "8086", "10D3", "02", "00", 3, "NIC"},
                  {2, 0, 0, "8086", "10D4", "02", "00", 3, "no list"},
                  {5, 0, 0, "8086", "10D5", "02", "00", 3, "no capability"},
                  {7, 0, 0, "8086", "3410", "06", "04", 3, "bridge"},
                  {8, 0, 1, "10B5", "8516", "02", "00", 0, "switch"},
                  {9, 1, 0, "10B5", "8533", "02", "00", 0, "switch, device 1"},
                  {10, 0, 0, "1F0A", "3230", "02", "00", 0, "maker switch"},
                  {11, 0, 0, "10b5", "8516", "02", "00", 0, "lower case"},
                  {12, 0, 0, "1077", "2532", "0C", "04", 5, "Fibre Channel"},
                  {12, 0, 0, "1077", "2532", "0C", "03", 6, "USB"},
              }),
              (std::vector<std::string>{
                  "PciExpressCard0|1:0.0|3|8086:10D3|" + both,
                  // The switches' slot is the health driver's (0 when it knows none), their function 0.
                  "PciExpressCard1|8:0.0|9|10B5:8516|" + both,
                  "PciExpressCard2|10:0.0|0|1F0A:3230|" + both,
                  "PciExpressCard3|12:0.0|5|1077:2532|PciExpressLaneSpeedTest",
                  "PciExpressCard4|12:0.0|6|1077:2532|" + both,
              }));
}

// The cards are built by hand, so even a function without the capability gets a description, which
// discovery would not allow.
TEST_F(PciExpressCards, TheDescriptionShowsTheLinkOfTheCapability)
{
    // The caption ends in bus, device and function with two digits each, the bus in decimal: 0x0d
    // appears as 13. Bus 6 sets only its status register, 0x0024, which is code 4 and width 0x20,
    // or x2; its unset capabilities register reads 0 and gives x0.
    const struct {
        std::uint8_t bus;
        std::uint8_t function;
        const char* caption;
        const char* link;  // negotiated speed, width | maximum speed, width
    } cases[] = {
        {0x01, 0, "PCI Express Card_010000", "5.0GT/s x8|8.0GT/s x16"},
        {0x06, 0, "PCI Express Card_060000", "  x2|  x0"},  // speed codes 4 and 0 show a blank
        {0x02, 0, "PCI Express Card_020000", " x0| x0"},    // no capability: empty speeds
        {0x0d, 0, "PCI Express Card_130000", "2.5GT/s x0|2.5GT/s x8"},
    };
    for (const auto& c : cases) {
        PciExpressCard card("PciExpressCard", 0x10de, 0x1d10, c.bus, 0, c.function, 12);
        XmlObject element("<device/>");
        card.DoID(element, true);
        EXPECT_EQ(element.GetAttribute("caption"), c.caption);
        EXPECT_EQ(element.GetAttribute("description"), "PCI Express Card");
        EXPECT_EQ(element.GetAttribute("category"), "System|PCI");
        // The result of the search is used unchecked, so each name asked for must be present in
        // the description.
        const auto value = [&](const char* name) {
            return element.SelectFirst("property", FormatString("@name='%s'", name))->GetAttribute("value");
        };
        EXPECT_EQ(value("pciExpressNegLinkSpeed") + " " + value("pciExpressNegLinkWidth") + "|" +
                      value("pciExpressMaxLinkSpeedSupported") + " " + value("pciExpressMaxLinkWidthSupported"),
                  c.link)
            << c.caption;
        // Three values joined: 10DE, 1D10 and 12. The identifiers come out as upper-case
        // hexadecimal, the slot number as decimal.
        EXPECT_EQ(value("vendorID") + value("deviceID") + value("slotNumber"), "10DE1D1012");
    }
}

// Either source can take the test away on its own. Both files are rewritten between cases within
// one process, so the answer has to follow their present content and not an earlier reading.
TEST_F(PciExpressCards, TheSkipFileAndTheSystemEntryLeaveTheWidthAndSpeedTestOut)
{
    // The SYSTEM entry is found by this key; with another text the enable values below would have
    // no effect.
    const char* const system = "X9DBL-3F/X9DBL-iF";  // the product name of the machine's table
    // Only enable "0" switches the test off; an empty value leaves it on. In the skip file a Name
    // matches as a case-sensitive part of the caption, so "NIC" hits "Intel NIC" and "nic" does
    // not. The answer must be exactly "No", and the root element's name is case-sensitive too.
    const struct {
        const char* skipFile;  // nullptr: none
        const char* enable;    // the APPARATUS's enable; nullptr: no APPARATUS
        const char* caption;
        bool offered;
    } cases[] = {
        {nullptr, nullptr, "Intel NIC", true},
        {nullptr, "0", "Intel NIC", false},
        {nullptr, "1", "Intel NIC", true},
        {nullptr, "", "Intel NIC", true},
        {"<PCIDeviceTests><Type><Name>NIC</Name><ExpressWidthSpeedTest>No</ExpressWidthSpeedTest></Type></"
         "PCIDeviceTests>",
         nullptr, "Intel NIC", false},
        {"<PCIDeviceTests><type><Name></Name><ExpressWidthSpeedTest>No</ExpressWidthSpeedTest></type></PCIDeviceTests>",
         nullptr, "Intel NIC", false},  // an empty Name matches every card; Type in any case
        {"<PCIDeviceTests><Type><Name>nic</Name><ExpressWidthSpeedTest>No</ExpressWidthSpeedTest></Type></"
         "PCIDeviceTests>",
         nullptr, "Intel NIC", true},
        {"<PCIDeviceTests><Type><Name>NIC</Name><ExpressWidthSpeedTest>no</ExpressWidthSpeedTest></Type></"
         "PCIDeviceTests>",
         nullptr, "Intel NIC", true},
        {"<PCIDeviceTests><Type><Name>NIC</Name></Type></PCIDeviceTests>", nullptr, "Intel NIC", true},
        {"<PCIDeviceTests><Type><ExpressWidthSpeedTest>No</ExpressWidthSpeedTest></Type></PCIDeviceTests>", nullptr,
         "Intel NIC", true},  // a rule without a Name applies to no card
        {"<PCIDeviceTests><Type><Name>NIC</Name><ExpressWidthSpeedTest>No</ExpressWidthSpeedTest></Type>"
         "<Type><Name>Intel</Name><ExpressWidthSpeedTest>Yes</ExpressWidthSpeedTest></Type></PCIDeviceTests>",
         nullptr, "Intel NIC", false},  // a later rule never switches it back on
        {"<pcidevicetests><Type><Name>NIC</Name><ExpressWidthSpeedTest>No</ExpressWidthSpeedTest></Type></"
         "pcidevicetests>",
         nullptr, "Intel NIC", true},
    };
    for (const auto& c : cases) {
        // Clears the file of the previous case, since a nullptr case means that no skip file
        // exists. Removing a file that is not there is no error.
        std::filesystem::remove("pcitestskip.xml");
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the card reads it.
        if (c.skipFile != nullptr)
            std::ofstream("pcitestskip.xml") << c.skipFile;
        std::string apparatus;
        if (c.enable != nullptr)
            apparatus = FormatString("<APPARATUS name='ExpressWidthSpeedTest' enable='%s'/>", c.enable);
        // Written for every case, so an enable value never carries over; without one the SYSTEM
        // entry is present but empty.
        std::ofstream("sysconf.xml") << "<sysconf><SYSTEM key='" << system << "'>" << apparatus
                                     << "</SYSTEM></sysconf>";
        EXPECT_EQ(OffersWidthSpeedTest(c.caption), c.offered)
            << (c.skipFile != nullptr ? c.skipFile : "") << " enable=" << (c.enable != nullptr ? c.enable : "none");
    }
    // A configuration that does not parse leaves the test on.
    std::filesystem::remove("pcitestskip.xml");
    // Neither element is closed, which makes the parse fail. The skip file is removed first so
    // that the outcome depends on this file alone.
    std::ofstream("sysconf.xml") << "<sysconf><SYSTEM key='" << system << "'>";
    EXPECT_TRUE(OffersWidthSpeedTest("Intel NIC"));
}

// A test whose texts were made in another locale, as one made before the host chose its
// locale, or read back from a component saved under another.
template <class T>
struct MadeInAnotherLocale : T {
    // Runs after the constructor of T and so replaces whatever texts that one set. The members
    // belong to a dependent base class, hence the this-> in front.
    MadeInAnotherLocale()
    {
        this->caption = "Verification de la largeur";
        this->description = "Verifie la largeur";
    }
};

// The link tests set their texts each time they describe themselves: when attached and
// before each run.
TEST(PciExpressLinkTexts, TheLinkTestsTakeTheirTextsWhenTheyDefineTheirParameters)
{
    MadeInAnotherLocale<PciExpressLaneSpeedTest> lane;
    MadeInAnotherLocale<ExpressWidthSpeedTest> widthSpeed;
    const struct {
        ::Test& test;
        const char* caption;
        const char* description;
    } cases[] = {
        {lane, "PCI express lane speed verification",
         "Verifies that the pci express card is operating at the specified speed"},
        {widthSpeed, "PCI express lane width and speed verification",
         "Verifies that the pci express card is operating at the expected width and speed"},
    };
    for (const auto& c : cases) {
        // The foreign texts are still in place at this point; the call has to overwrite them, not
        // merely fill empty ones.
        c.test.DefineParameters();
        EXPECT_EQ(c.test.GetCaption(), c.caption);
        EXPECT_EQ(c.test.GetDescription(), c.description);
    }
    // The width and speed test works out its expectation from the card and the slot, so it asks
    // the user for nothing.
    EXPECT_EQ(widthSpeed.GetParameters().Size(), 0u);
}

TEST(PciExpressLinkTexts, SlotTextsParseAndLinkValuesShow)
{
    // Widths use the register's form, lanes times 16: "12x" is 12 * 16 = 0xC0 and "32x" is 0x200.
    // "8 bit" counts as eight lanes, while "64 bit" and the non-existent "3x" are refused. A 0 in
    // the table means that the call must throw.
    const struct {
        const char* text;
        std::uint32_t width;  // 0: out of spec
    } widths[] = {{"1x", 0x10},  {"8x", 0x80}, {"12x", 0xC0},  {"32x", 0x200}, {"8 bit", 0x80},
                  {"64 bit", 0}, {"Other", 0}, {"Unknown", 0}, {"3x", 0},      {"", 0}};
    for (const auto& w : widths) {
        if (w.width != 0) {
            EXPECT_EQ(ExpressWidthSpeedTest::ParseSlotWidth(w.text), w.width) << w.text;
            continue;
        }
        try {
            ExpressWidthSpeedTest::ParseSlotWidth(w.text);
            // Reached only if nothing was thrown. It records a failure without throwing, so the
            // handler below does not hide it.
            ADD_FAILURE() << w.text;
        } catch (const PmrError& error) {
            EXPECT_EQ(error.caption, "The Slot Lanewidth is out of spec") << w.text;
        }
    }
    // The texts carry one decimal, unlike those of lspci, and the codes end at 3: "16.0 GT/s" is
    // refused like an empty text.
    const struct {
        const char* text;
        std::uint32_t speed;
    } speeds[] = {{"2.5 GT/s", 1}, {"5.0 GT/s", 2}, {"8.0 GT/s", 3}, {"16.0 GT/s", 0}, {"", 0}};
    for (const auto& s : speeds) {
        if (s.speed != 0) {
            EXPECT_EQ(ExpressWidthSpeedTest::ParseSlotSpeed(s.text), s.speed) << s.text;
            continue;
        }
        try {
            ExpressWidthSpeedTest::ParseSlotSpeed(s.text);
            ADD_FAILURE() << s.text;
        } catch (const PmrError& error) {
            EXPECT_EQ(error.caption, "The Slot Lanespeed is out of spec") << s.text;
        }
    }
    // The low four bits are ignored: 0x1F still shows x1 and 0x20F still x32. What remains must be
    // a real width, so 0x30 (3 lanes) and 0x210 (33 lanes) are undefined.
    const std::pair<std::uint32_t, const char*> widthTexts[] = {
        {0, "Undefined"}, {0x10, "x1"},        {0x1F, "x1"},   {0x80, "x8"},        {0xC0, "x12"},
        {0x200, "x32"},   {0x30, "Undefined"}, {0x20F, "x32"}, {0x210, "Undefined"}};
    for (const auto& [width, text] : widthTexts)
        EXPECT_EQ(ExpressWidthSpeedTest::LinkWidthText(width), text) << width;
    // Code 4 has no text here, in step with the slot speeds accepted above.
    const std::pair<std::uint32_t, const char*> speedTexts[] = {
        {0, "Undefined"}, {1, "2.5 GT/s"}, {2, "5.0 GT/s"}, {3, "8.0 GT/s"}, {4, "Undefined"}};
    for (const auto& [speed, text] : speedTexts)
        EXPECT_EQ(ExpressWidthSpeedTest::LinkSpeedText(speed), text) << speed;
}

TEST(PciExpressLinkTexts, TheSlotRecordIsTheFirstExpressSlotOfTheNumber)
{
    // Builds one slot record. The type goes into the raw attribute as a decimal number, 0xB5 as
    // 181, while the value attribute is a dummy. A null speed leaves the link speed property out
    // altogether.
    const auto slotRecord = [](int id, int type, const char* width, const char* speed) {
        std::string text = FormatString(
            "<structure name='slotInfo' type='9'><property name='slotType' value='x' "
            "raw='%d'/><property name='slotDataBusWidth' value='%s'/>",
            type, width);
        if (speed != nullptr)
            text += FormatString("<property name='slotLinkSpeed' value='%s'/>", speed);
        return text + FormatString("<property name='SlotID' value='%d'/></structure>", id);
    };
    // Four entries claim slot 4 before or beside the right one: type 164 lies just below the
    // Express type 0xA5, and two carry no slot type. The 0xB5 record is the first that qualifies,
    // so its "8x" and "8.0 GT/s" win over the later 0xA5 record.
    const std::string document =
        "<structure name='SMBIOS'>" + slotRecord(4, 164, "4x", "2.5 GT/s") +     // not a PCI Express slot type
        "<structure type='9'><property name='SlotID' value='4'/></structure>" +  // without a slot type
        "<record type='9'><property name='SlotID' value='4'/></record>" + slotRecord(4, 0xB5, "8x", "8.0 GT/s") +
        slotRecord(4, 0xA5, "1x", "2.5 GT/s") + slotRecord(7, 0xA6, "1x", nullptr) +
        slotRecord(65540, 0xA6, "1x", "2.5 GT/s") + "</structure>";
    const XmlObject root(document);
    EXPECT_EQ(ExpressWidthSpeedTest::SlotLimitsIn(root, 4), (ExpressWidthSpeedTest::SlotLimits{"8x", "8.0 GT/s"}));
    // Slot 7 has a record of an Express type but no link speed, and slots 9 and 0 have no record.
    // All three end in the same error, so a caller cannot tell an incomplete record from an absent
    // one.
    for (std::uint16_t slot : {7, 9, 0}) {
        try {
            ExpressWidthSpeedTest::SlotLimitsIn(root, slot);
            ADD_FAILURE() << slot;
        } catch (const PmrError& error) {
            EXPECT_EQ(error.caption, "Type 9 details not found in smbios.xml file") << slot;
        }
    }
}

// The lane test compares the negotiated width with a number from the command. The other test
// expects the lesser of what card and slot can do, and checks the width before the speed.
TEST_F(PciExpressCards, TheLinkTestsCompareTheLinkWithTheExpectedOne)
{
    // On bus 0d an x8 card sits in the x16 slot 6, so x8 is expected; the link is down and its
    // width 0 shows as "Undefined". Bus 2 passes the width and speed test because expected and
    // actual are both 0, yet fails the lane test, where 1 lane is asked for and 0 are found.
    const struct {
        std::uint8_t bus;
        std::uint16_t slot;
        bool widthSpeed;  // else the lane test
        int lanes;
        const char* caption;  // empty: passed
        // Compared character by character, including the two spaces before "and" in the width
        // message, where the speed message has one.
        const char* text;
    } cases[] = {
        {0x01, 4, false, 8, "", ""},
        {0x01, 4, false, 16, "Device link status does not match the specified width", ""},
        {0x01, 4, false, 3, "Invalid input parameter specified for the test", ""},
        {0x02, 4, false, 1, "Device link status does not match the specified width", ""},  // no capability
        // x16 8.0 GT/s card in the x8 8.0 GT/s slot 4, trained at x8 5.0 GT/s
        {0x01, 4, true, 0, "PCI Express LinkSpeed Mismatch",
         "Expected LaneSpeed: 8.0 GT/s and Actual LaneSpeed: 5.0 GT/s, Device: NIC PCILocation: 1:0.0 and PCI "
         "Slotnumber: 4"},
        // in the x16 slot 6 the width falls short first
        {0x01, 6, true, 0, "PCI Express LinkWidth Mismatch",
         "Expected LaneWidth: x16 and Actual LaneWidth: x8, Device: NIC PCILocation: 1:0.0  and PCI Slotnumber: 6"},
        {0x02, 4, true, 0, "", ""},  // without the capability everything is 0
        {0x0c, 4, true, 0, "", ""},  // x8 8.0 GT/s in x8 8.0 GT/s
        {0x0d, 6, true, 0, "PCI Express LinkWidth Mismatch",
         "Expected LaneWidth: x8 and Actual LaneWidth: Undefined, Device: NIC PCILocation: 13:0.0  and PCI Slotnumber: "
         "6"},
        {0x01, 1, true, 0, "Type 9 details not found in smbios.xml file", ""},  // a 32-bit PCI slot
        {0x01, 2, true, 0, "Type 9 details not found in smbios.xml file", ""},  // no record
    };
    for (const auto& c : cases) {
        PciExpressCard card("PciExpressCard", 0x8086, 0x10D3, c.bus, 0, 0, c.slot);
        // This caption is what the error texts print after "Device:".
        card.SetSummaryCaption("NIC");
        // Declared after the card, so it is destroyed first; the test holds a pointer to the card.
        // The leading :: is needed because inside a fixture plain Test means the GoogleTest base
        // class.
        std::unique_ptr<::Test> test;
        XmlObject command("<runTest/>");
        if (c.widthSpeed) {
            test = std::make_unique<ExpressWidthSpeedTest>(&card);
        } else {
            test = std::make_unique<PciExpressLaneSpeedTest>(&card);
            command.SetAttribute("ExpLaneWidth", c.lanes);
        }
        const std::string label = FormatString("bus %d slot %d lanes %d", c.bus, c.slot, c.lanes);
        try {
            EXPECT_TRUE(test->RunOnce(command)) << label;
            // Reached only when the run did not throw, so a case that expects an error fails here.
            EXPECT_STREQ(c.caption, "") << label;
        } catch (const PmrError& error) {
            // A case that should pass has an empty caption, so an unexpected error fails here and
            // shows its own caption.
            EXPECT_EQ(error.caption, c.caption) << label;
            EXPECT_EQ(error.text, c.text) << label;
        }
    }
}

}  // namespace
