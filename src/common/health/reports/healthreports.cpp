/*
 * Turns health settings into small XML texts. Each builder first checks that the health driver is
 * there, creates the root with ReportElement, adds its items through AddItem and serialises the
 * result. The values come from a struct value's fields, from named ROM variables or from a byte of
 * the ROM settings. A source that cannot be read only leaves its items out; the root element is
 * still returned.
 */
#include "common/health/reports/healthreports.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/health/healthdriverfacade.h"
#include "common/health/healthgateway.h"
#include "common/health/model/data.h"
#include "common/health/model/metadata.h"
#include "common/health/objects/resilientmemory.h"
#include "common/health/reports/attributename.h"
#include "common/health/rom/romvariables.h"

namespace {

struct KrvVariable {
    const char* name;
    const char* label;
};

// Table order is report order. A label serves both as the caption to translate and as the source
// of the attribute name, so rewording "Pager Number" would also change pagerNumber in the output.
const KrvVariable kKrvVariables[] = {
    {"ZWHSTS", "Kelvane Status"},  {"ZWHCPR", "Kelvane Timeout"},           {"ZWHDIS", "Dial In Status"},
    {"ZWHDOS", "Dial Out Status"}, {"ZWHDON", "Dial Out Number"},           {"ZWHPGN", "Pager Status"},
    {"ZWHPNM", "Pager Number"},    {"ZWHRST", "Last Reboot by KRV Event?"}, {"ZWHRCN", "Kelvane Count"},
    {"ZWHRLM", "Kelvane Limit"},
};
constexpr char kTimeoutVariable[] = "ZWHCPR";
constexpr std::size_t kTimeoutByte = 2;
constexpr std::size_t kKrvArea = 1000;

constexpr std::size_t kApicByte = 1;
// Indexed by a two-bit number, so exactly four entries are needed.
const char* const kApicModes[] = {"Undefined", "Mapped", "Full Table", "Disabled"};

std::uint64_t DeclarationOrder(const PropertyData* field)
{
    const auto* property = dynamic_cast<const PropertyMetaDataInternal*>(field->getPropertyMetaData());
    // Metadata without a declaration order gets the largest number and sorts last.
    return property != nullptr ? property->declarationOrder() : std::numeric_limits<std::uint64_t>::max();
}

// A struct value lists its fields by where they lie in memory; people read them in the
// order their table gives.
std::vector<PropertyData*> FieldsInTableOrder(const StructData& value)
{
    std::vector<PropertyData*> fields;
    Enumeration<PropertyData*> all = value.getProperties();
    while (all.hasMoreElements()) {
        PropertyData* field = all.nextElement();
        // Fields without metadata are dropped here, which is why FieldName can use the metadata
        // unchecked.
        if (field != nullptr && field->getPropertyMetaData() != nullptr)
            fields.push_back(field);
    }
    // The stable sort keeps fields of equal order, such as those without one, in the sequence they
    // were enumerated.
    std::stable_sort(fields.begin(), fields.end(), [](const PropertyData* a, const PropertyData* b) {
        return DeclarationOrder(a) < DeclarationOrder(b);
    });
    return fields;
}

std::string FieldName(const PropertyData* field)
{
    return field->getPropertyMetaData()->getName();
}

std::string ValueText(const PropertyData* field)
{
    const Data* data = field->getData();
    return data != nullptr ? data->toString() : "";
}

XmlObject ReportElement(const std::string& caption)
{
    XmlObject report;
    report.SetName("structure");
    // The name is made from the untranslated caption, so it stays the same in every language; only
    // the caption attribute is translated.
    report.SetAttribute("name", makeAttributeName(caption));
    report.SetAttribute("caption", Translate(caption));
    report.SetAttribute("techDetail", "1");
    return report;
}

void AddItem(XmlObject& report, const std::string& label, const std::string& value)
{
    report.AddProperty(makeAttributeName(label), Translate(label), value, XmlObject::kPlainProperty);
}

}  // namespace

std::string krvValueText(const char* name, const unsigned char* area, std::uint32_t length)
{
    // Limits a reported length to the area: 1200 counts as 1000.
    const std::size_t held = std::min<std::size_t>(length, kKrvArea);
    // The time-out is binary, not text: byte 2 holding 0xFF shows as -1, and a length of 2 shows 0
    // because that byte was not read.
    if (std::strcmp(name, kTimeoutVariable) == 0)
        return FormatString("%d", held > kTimeoutByte ? static_cast<std::int8_t>(area[kTimeoutByte]) : 0);
    const auto* text = reinterpret_cast<const char*>(area);
    // The text need not end in a zero byte; strnlen stops at `held`.
    return std::string(text, strnlen(text, held));
}

void writePropertiesToXml(const StructData& value, XmlObject& element)
{
    for (const PropertyData* field : FieldsInTableOrder(value))
        AddItem(element, FieldName(field), ValueText(field));
}

std::string buildResilientMemoryInfo()
{
    if (!dvmIsHealthAvailable())
        return "";
    XmlObject report = ReportElement("Resilient Memory Info");
    HealthDriverFacade* facade = getHealthDriverFacade();
    ResilientMemory* memory = facade != nullptr ? facade->getResilientMemory() : nullptr;
    if (memory != nullptr) {
        for (const PropertyData* field : FieldsInTableOrder(*memory)) {
            const std::string name = FieldName(field), text = ValueText(field);
            // Compares the untranslated field names. The two counts are shown as numbers; for
            // other fields "0" becomes No and anything else Yes.
            const bool count = name == "Number of modules" || name == "Number of cartridges";
            AddItem(report, name, count ? text : Translate(text == "0" ? "No" : "Yes"));
        }
    }
    return report.ToString();
}

std::string buildKrvInfo()
{
    if (!dvmIsHealthAvailable())
        return "";
    XmlObject report = ReportElement("KRV Info");
    for (const KrvVariable& variable : kKrvVariables) {
        // Area and length are set up anew for each variable, because the read changes the length
        // and bytes of one value must not show up in the next.
        std::uint8_t value[kKrvArea] = {};
        std::uint32_t length = kKrvArea;
        if (!readRomEvIpmi(variable.name, value, &length))
            continue;
        AddItem(report, variable.label, krvValueText(variable.name, value, length));
    }
    return report.ToString();
}

std::string buildApicInfo()
{
    if (!dvmIsHealthAvailable())
        return "";
    XmlObject report = ReportElement("APIC Info");
    std::uint8_t settings[kRomSettingsArea];
    if (readRomSettings(settings))
        AddItem(report, "APIC Mode", Translate(kApicModes[(settings[kApicByte] >> 2) & 3]));
    return report.ToString();
}
