/*
 * Checks the health metadata registry from three sides: what it holds, how its types turn raw
 * bytes into text, and how long it lives. The first three tests build a registry directly and need
 * no facade. They go from the order and kinds of the registered types, through the texts of single
 * enumeration values, to a whole byte block loaded through a struct made of the registry's header
 * properties. The last test reaches the registry through the global accessor instead, and follows
 * that pointer as facades are created and destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/health/healthgateway.h"
#include "common/health/model/dataimpl.h"
#include "common/health/model/mapper.h"
#include "common/health/model/metadataregistry.h"
#include "common/health/windowshealthdriverfacadeimpl.h"

namespace {

// Keeps the vector's order and any repeated names, so comparing the result checks the sequence of
// registration as well as its content.
std::vector<std::string> Names(const MetaDataRegistry& r)
{
    std::vector<std::string> names;
    for (const auto& m : r.allMetaData)
        names.push_back(m->getName());
    return names;
}

TEST(RegistryTest, AllMetaDataHoldsItsFortySevenTypesInCreationOrder)
{
    MetaDataRegistry r;
    // Names are not unique keys: "Zone Type", "Cpu Non-Correctable Type" and "Link Status" each
    // appear twice for separate entries. The tab inside "Ethernet Switch\tProblem Type" is part of
    // the name, so replacing it with a space makes the comparison fail.
    const std::vector<std::string> expected = {"Byte",
                                               "Word",
                                               "DoubleWord",
                                               "Chassis Type",
                                               "QMR Board Type",
                                               "Severity Type",
                                               "Zone Type",
                                               "Action Type",
                                               "Status Type",
                                               "Config Change Type",
                                               "Inadequate Power Reason",
                                               "Rack Infrastructure Change Type",
                                               "Cpu Correctable Type",
                                               "CPU Correctable Type Tray",
                                               "Cpu Non-Correctable Type",
                                               "Cpu Non-Correctable Type",
                                               "Power Supply Error Type",
                                               "Converter Type",
                                               "AC Voltage Type",
                                               "Power Module Error Type",
                                               "Shutdown Cause Type",
                                               "YesNo Type",
                                               "Fan Speed Type",
                                               "Power Load Balancing Side",
                                               "DC Power Problem Side",
                                               "Power Subsystem Misconfigured Type",
                                               "Location Types",
                                               "Blower Problem",
                                               "Ethernet Switch\tProblem Type",
                                               "Power Bus Bar Side",
                                               "Network Slot Type",
                                               "Zone Type",
                                               "Rack Topology Error Type",
                                               "Power Request Denied Reason",
                                               "Socket Disable Cause",
                                               "Socket IO Error",
                                               "Power Fault",
                                               "Reset Error Type",
                                               "CPU SKU Unsupported Map",
                                               "Link Status",
                                               "Link Status",
                                               "Error Path ID",
                                               "string",
                                               "timeStamp",
                                               "Chassis",
                                               "QMR Board",
                                               "Memory Single Entry"};
    EXPECT_EQ(Names(r), expected);
    // Tallies the entries by the first cast that succeeds. A type that matches none of the five
    // classes lands under "other", and that extra key alone makes the map comparison fail. The
    // expected tallies add up to the whole list: 39 + 3 + 1 + 3 + 1 = 47.
    std::map<std::string, int> kinds;
    for (const auto& m : r.allMetaData) {
        MetaData* p = m.get();
        kinds[dynamic_cast<EnumMetaData*>(p)        ? "enum"
              : dynamic_cast<IntegerMetaData*>(p)   ? "integer"
              : dynamic_cast<StringMetaData*>(p)    ? "string"
              : dynamic_cast<TimeStampMetaData*>(p) ? "time"
              : dynamic_cast<StructMetaData*>(p)    ? "struct"
                                                    : "other"]++;
    }
    EXPECT_EQ(kinds,
              (std::map<std::string, int>{{"enum", 39}, {"integer", 3}, {"string", 1}, {"struct", 3}, {"time", 1}}));
    // The header properties are reachable through their own fields but are not entries of
    // allMetaData. The test compares addresses, because a name could coincide with that of a
    // registered type.
    for (PropertyMetaDataImpl* header :
         {r.severityProperty, r.countProperty, r.initialUpdateProperty, r.lastUpdateProperty}) {
        EXPECT_TRUE(std::none_of(r.allMetaData.begin(), r.allMetaData.end(),
                                 [&](const auto& m) { return static_cast<const void*>(m.get()) == header; }));
    }
    // The double word's maximum reads as -1, which in 32 signed bits is the pattern of 0xFFFFFFFF.
    // A plain "value <= maximum" test against it would turn down 0 and every positive value,
    // whereas the word's 65535 works as an ordinary limit.
    EXPECT_EQ(r.doubleWordType->getMaximum(), -1);
    EXPECT_EQ(r.wordType->getMaximum(), 65535);
    // The argument is a position in the type's list and not a value, as the yesNoType checks in
    // the next test show.
    EXPECT_EQ(r.zoneType->getValueName(16), "Unknown");
}

struct ValueCase {
    // A pointer to member lets the table name a registry field without a registry at hand;
    // `r.*c.type` resolves it against the test's own instance.
    EnumMetaDataImpl* MetaDataRegistry::*type;
    std::int32_t value;
    const char* text;
};

TEST(RegistryTest, EnumerationValuesKeepTheirOwnOrderAndFirstNames)
{
    MetaDataRegistry r;
    // Position and value are separate things: position 0 holds "Yes" with the value 1. Sorting the
    // entries by value would change what these calls return.
    EXPECT_EQ(r.yesNoType->getValueName(0), "Yes");
    EXPECT_EQ(r.yesNoType->getValue(0), 1);
    EXPECT_EQ(r.yesNoType->getValueName(1), "No");
    // The list starts with 255, so entries follow the order in which they were added and not their
    // numbers.
    EXPECT_EQ(r.powerSupplyErrorType->getValue(0), 255);
    // Several values may share one text: 3, 4, 10 and 11 of powerSupplyErrorType all read
    // "ParseError", so a text cannot be turned back into a single value. The same number also
    // reads differently by type: 2 is "Fast Mode, Reduced Width" in linkStatus but "Link Trained
    // in, Reduced Width" in prqLinkStatus.
    const ValueCase cases[] = {
        {&MetaDataRegistry::powerSupplyErrorType, 255, "No Error"},
        {&MetaDataRegistry::powerSupplyErrorType, 3, "ParseError"},
        {&MetaDataRegistry::powerSupplyErrorType, 4, "ParseError"},
        {&MetaDataRegistry::powerSupplyErrorType, 10, "ParseError"},
        {&MetaDataRegistry::powerSupplyErrorType, 11, "ParseError"},
        {&MetaDataRegistry::socketDisableCause, 3, "SKU Mismatch"},
        {&MetaDataRegistry::socketDisableCause, 5, "SKU Mismatch"},
        {&MetaDataRegistry::socketDisableCause, 4, "Unsupported SKU"},
        {&MetaDataRegistry::socketDisableCause, 6, "Unsupported SKU"},
        {&MetaDataRegistry::powerFault, 3, "ParseError"},
        {&MetaDataRegistry::powerFault, 32, "3.3V Link"},
        {&MetaDataRegistry::resetErrorType, 3, "ParseError"},
        {&MetaDataRegistry::cpuSkuUnsupportedMap, 3, "ParseError"},
        {&MetaDataRegistry::cpuSkuUnsupportedMap, 8, "Upper CPU 4"},
        {&MetaDataRegistry::statusType, 1, "Power Fault"},
        {&MetaDataRegistry::statusType, 2, "Non-Redundant"},
        {&MetaDataRegistry::linkStatus, 2, "Fast Mode, Reduced Width"},
        {&MetaDataRegistry::prqLinkStatus, 2, "Link Trained in, Reduced Width"},
        {&MetaDataRegistry::severityType, 15, "Failed"},
        {&MetaDataRegistry::bladeZoneType, 13, "Network switch"},
    };
    for (const ValueCase& c : cases) {
        // Goes through a data object, as loaded data would: setValue takes the raw number and
        // toString finds its text through the type given to the constructor.
        EnumDataImpl value(r.*c.type);
        value.setValue(c.value);
        EXPECT_EQ(value.toString(), c.text) << (r.*c.type)->getName() << " " << c.value;
    }
}

TEST(RegistryTest, StructsAndHeaderPropertiesSitAtTheirOffsets)
{
    MetaDataRegistry r;
    std::vector<std::string> names;
    // The enumeration is consumed as it is read, so one pass collects the names in the order of
    // the struct's properties.
    Enumeration<PropertyMetaData*> chassis = r.chassisStruct->getProperties();
    while (chassis.hasMoreElements())
        names.push_back(chassis.nextElement()->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"Chassis Id", "Chassis Port", "Chassis Type"}));
    // Compares pointers: the struct's property must refer to the registry's own type object, and
    // an equal copy would not do.
    EXPECT_EQ(r.chassisStruct->getProperty("Chassis Type")->getMetaData(), r.chassisType);
    EXPECT_EQ(r.qmrBoardStruct->getProperty("QMR Board")->getMetaData(), r.qmrBoardType);
    // An event-log entry block with the header fields set.
    std::vector<uint8_t> entry(331, 0);
    // Severity is read from byte 19, where 9 stands for "Caution".
    entry[19] = 9;
    entry[36] = 0x2c;
    entry[37] = 0x01;  // a count of 300: "Count" reads its low byte
    // Each time stamp takes six plain binary bytes: century, year, month, day, hour, minute. The
    // first fills bytes 24 to 29 and the last bytes 30 to 35, directly before the count at 36.
    const uint8_t first[] = {20, 26, 3, 5, 14, 7}, last[] = {20, 8, 3, 7, 14, 5};
    std::copy(std::begin(first), std::end(first), entry.begin() + 24);
    std::copy(std::begin(last), std::end(last), entry.begin() + 30);
    StructMetaDataImpl header("Header");
    // The registry still holds these properties, so the local header gets a newly allocated proxy
    // for each one and not the property itself.
    for (PropertyMetaDataImpl* p : {r.severityProperty, r.countProperty, r.initialUpdateProperty, r.lastUpdateProperty})
        header.addProperty(new DeletableProxy(p));
    StructDataImpl value(&header);
    // Defaults go in before the load, which then overwrites them from the block. The properties
    // find their bytes counted from the start of `entry`.
    value.fillDefaults(&header);
    StructMapper(0).load(entry, &value, 0);
    auto text = [&](const char* name) { return value.getProperty(name)->getData()->toString(); };
    EXPECT_EQ(text("Severity"), "Caution");
    // 300 is 0x012c, stored low byte first; reading only 0x2c gives 44.
    EXPECT_EQ(text("Count"), "44");
    // The month is printed without padding, while day, hour and minute take two digits. The year
    // joins both bytes, so 20 and 8 in the second stamp give 2008. The newline belongs to the
    // text.
    EXPECT_EQ(text("InitialUpdate"), "3/05/2026 14:07\n");
    EXPECT_EQ(text("LastUpdate"), "3/07/2008 14:05\n");
}

TEST(RegistryTest, EachFacadeOwnsItsRegistryAndASecondOneLeavesNothingDangling)
{
    // Allocated on the heap so that the test can choose the moment of its destruction and look at
    // the accessor right after it.
    auto* first = new WindowsHealthDriverFacadeImpl;
    MetaDataRegistry* registry = CurrentMetaDataRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->allMetaData.size(), 47u);
    delete first;
    // The accessor must return null here. The local `registry` still holds the old address and
    // must not be used from this point on.
    EXPECT_EQ(CurrentMetaDataRegistry(), nullptr) << "gone with its facade";
    WindowsHealthDriverFacadeImpl second;
    ASSERT_NE(CurrentMetaDataRegistry(), nullptr);
    EXPECT_EQ(CurrentMetaDataRegistry()->byteType->getName(), "Byte");
    {
        // Lives only to the end of this inner block, so it is destroyed while `second` still
        // exists.
        WindowsHealthDriverFacadeImpl third;  // the latest one's registry is current
        EXPECT_EQ(CurrentMetaDataRegistry()->allMetaData.size(), 47u);
    }
    // The accessor does not fall back to the registry of `second`, although that facade is still
    // alive. Callers therefore have to expect null even while some facade exists.
    EXPECT_EQ(CurrentMetaDataRegistry(), nullptr) << "the latest facade took its registry with it";
}

}  // namespace
