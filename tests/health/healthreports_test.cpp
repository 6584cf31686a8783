#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"
#include "common/health/healthgateway.h"
#include "common/health/model/dataimpl.h"
#include "common/health/model/metadataimpl.h"
#include "common/health/model/metadataregistry.h"
#include "common/health/objects/healthobjecttypes.h"
#include "common/health/rom/attributename.h"
#include "common/health/rom/failedmemorymodule.h"
#include "common/health/rom/healthreports.h"
#include "healthmachine.h"

namespace {

// While it lives, blocks of the allocator's small sizes come back at falling addresses
// (freed blocks are handed out last-freed first), so fields made one after another no
// longer lie in the order they were made. An allocator that does not reuse blocks
// this way leaves the order as it comes.
class FallingAddresses {
public:
    explicit FallingAddresses(std::size_t size, std::size_t count = 256) {
        std::vector<void*> blocks;
        for (std::size_t i = 0; i < count; ++i) blocks.push_back(::operator new(size));
        std::sort(blocks.begin(), blocks.end());
        for (void* b : blocks) ::operator delete(b);
    }
};

struct Property {
    std::string name, caption, value;
};

std::vector<Property> PropertiesOf(const XmlObject& element) {
    std::vector<Property> out;
    for (const XmlObject* p : element.ChildrenNamed("property")) {
        out.push_back({p->GetAttribute("name"), p->GetAttribute("caption"), p->GetAttribute("value")});
        EXPECT_EQ(p->GetAttributes().size(), 3u) << "no flag attribute";
    }
    return out;
}

std::vector<std::string> AttributeNames(const XmlObject& element) {
    std::vector<std::string> names;
    for (const XmlAttribute& a : element.GetAttributes()) names.push_back(a.GetName());
    return names;
}

// The report's element, after checking its three attributes in their order.
XmlObject Report(const std::string& text, const std::string& name, const std::string& caption) {
    XmlObject report(text);
    EXPECT_EQ(report.GetName(), "structure");
    EXPECT_EQ(AttributeNames(report), (std::vector<std::string>{"name", "caption", "techDetail"}));
    EXPECT_EQ(report.GetAttribute("name"), name);
    EXPECT_EQ(report.GetAttribute("caption"), caption);
    EXPECT_EQ(report.GetAttribute("techDetail"), "1");
    return report;
}

TEST(AttributeName, CaptionsBecomeAttributeNames) {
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
    for (const auto& [caption, name] : cases) EXPECT_EQ(makeAttributeName(caption), name) << caption;
}

TEST(AttributeName, OnlyAsciiLettersChangeCase) {
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        EXPECT_EQ(toUpperAscii(ch), c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : ch) << c;
        EXPECT_EQ(toLowerAscii(ch), c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : ch) << c;
    }
}

TEST(HealthReportFields, ComeInTheOrderOfTheirTableWhereverTheyLie) {
    MetaDataRegistry registry;
    const char* const names[] = {"Zeta", "Alpha", "Mid field", "Beta", "Omega", "Gamma"};
    std::unique_ptr<StructMetaDataImpl> type;
    {
        FallingAddresses falling(sizeof(PropertyMetaDataImpl));
        std::vector<RecordField> fields;
        for (std::uint32_t i = 0; i < std::size(names); ++i) fields.push_back({names[i], registry.byteType, 5 - i, 1});
        type = BuildRecordType(registry, "Shuffled", fields);
    }
    StructDataImpl value(type.get());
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

const char* const kMemoryFields[] = {
    "Number of modules",       "Number of cartridges",         "Supports hotplug",
    "Supports raid",           "Supports online spare",        "Supports single board mirrored",
    "Configured for raid",     "Configured for online spare",  "Configured for single board mirrored",
    "Supports hot add",        "Configured for hot add",       "Supports hot remove",
    "Configured for hot remove", "Supports verify",            "Configured for verify",
    "Supports delay add",      "Configured for delay add",     "Supports RIV rate",
    "Configured RIV rate",     "Supports alarm quiet",         "Configured for alarm quiet",
    "Supports advanced ECC",   "Configured for advanced ecc",  "Supports dual board mirrored",
    "Configured for dual board mirrored"};

class HealthReportsTest : public HealthTest {};

TEST_F(HealthReportsTest, ResilientMemoryInfoListsEveryFieldInItsOrder) {
    // 25 double words: 4 modules, 3 cartridges, "Supports raid" 5, the last -1, the rest 0.
    std::string record = "table 1700 0 0";
    for (int field = 0; field < 25; ++field) {
        const char* word = field == 0 ? " 04 00 00 00" : field == 1 ? " 03 00 00 00" : field == 3 ? " 05 00 00 00"
                         : field == 24 ? " ff ff ff ff" : " 00 00 00 00";
        record += word;
    }
    UseMachine(record + " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    ASSERT_TRUE(dvmIsHealthAvailable());  // the facade and its registry exist before the fields are made
    std::string text;
    {
        FallingAddresses falling(sizeof(PropertyMetaDataImpl));
        text = buildResilientMemoryInfo();
    }
    XmlObject report = Report(text, "resilientMemoryInfo", "Resilient Memory Info");
    std::vector<Property> properties = PropertiesOf(report);
    ASSERT_EQ(properties.size(), std::size(kMemoryFields));
    for (std::size_t i = 0; i < properties.size(); ++i) {
        EXPECT_EQ(properties[i].caption, kMemoryFields[i]);
        EXPECT_EQ(properties[i].name, makeAttributeName(kMemoryFields[i]));
        const char* expected = i == 0 ? "4" : i == 1 ? "3" : i == 3 || i == 24 ? "Yes" : "No";
        EXPECT_EQ(properties[i].value, expected) << kMemoryFields[i];
    }
    EXPECT_EQ(Journal("health-table 1700").size(), 1u);
}

TEST_F(HealthReportsTest, ResilientMemoryInfoWithoutItsRecordHasTheDefaults) {
    UseMachine("version 4 0 0");
    XmlObject report = Report(buildResilientMemoryInfo(), "resilientMemoryInfo", "Resilient Memory Info");
    std::vector<Property> properties = PropertiesOf(report);
    ASSERT_EQ(properties.size(), 25u) << "the object's values of its last refresh, here none";
    EXPECT_EQ(properties[0].value, "0");
    EXPECT_EQ(properties[2].value, "No");
}

TEST_F(HealthReportsTest, WithoutTheHealthDriverThereIsNothingToReportOrSearch) {
    UseMachineWithoutDriver();
    EXPECT_EQ(buildResilientMemoryInfo(), "");
    MemoryModuleLocation location{7, 8, 5};
    EXPECT_FALSE(findFailedMemoryModule(location));
    EXPECT_EQ(location.logSearched, 0);
    EXPECT_EQ(location.slot, 7);
    EXPECT_EQ(location.module, 8);
    EXPECT_TRUE(Journal("health-").empty());
}

// An event log of the given entries ("ID CLASS CODE SEVERITY [bytes SLOT MODULE]").
std::string EventLog(const std::string& entries) { return "event-log\n" + entries + "end\n"; }

TEST_F(HealthReportsTest, TheEventLogNamesAFailedMemoryModule) {
    struct Case {
        const char* what;
        const char* entries;
        bool found;
        int slot, module;
    };
    const Case cases[] = {
        {"caution", "entry 1 3 1 9 bytes 00 02\n", true, 0, 2},
        {"failed", "entry 1 3 1 15 bytes 04 01\n", true, 4, 1},
        {"repaired is not failed", "entry 1 3 1 6 bytes 00 02\n", false, 70, 80},
        {"another class", "entry 1 4 1 15 bytes 00 02\n", false, 70, 80},
        {"another code", "entry 1 3 2 15 bytes 00 02\n", false, 70, 80},
        // Module 0 names none; the location keeps the last record looked at.
        {"module 0", "entry 1 3 1 15 bytes 03 00\n", false, 3, 0},
        {"the first that names one", "entry 1 3 1 9 bytes 01 00\nentry 2 3 1 6 bytes 09 09\n"
                                     "entry 3 3 1 15 bytes 02 05\nentry 4 3 1 15 bytes 06 07\n", true, 2, 5},
        {"an empty log", "", false, 70, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseMachine("version 3 4 0", EventLog(c.entries));
        MemoryModuleLocation location{70, 80, 0};
        EXPECT_EQ(findFailedMemoryModule(location), c.found);
        EXPECT_EQ(location.logSearched, 1);
        EXPECT_EQ(location.slot, c.slot);
        EXPECT_EQ(location.module, c.module);
    }
}

TEST_F(HealthReportsTest, EverySearchReadsTheLogAgain) {
    auto machine = UseMachine("version 3 4 0", EventLog("entry 1 3 1 6 bytes 00 02\n"));
    MemoryModuleLocation location;
    EXPECT_FALSE(findFailedMemoryModule(location));
    machine->health.eventLog.entries.begin()->second.severity = 15;
    EXPECT_TRUE(findFailedMemoryModule(location));
    EXPECT_EQ(location.module, 2);
}

}  // namespace
