#include "standins/kestu_dl/summaryfunction.h"

#include <algorithm>
#include <tuple>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"

namespace {

void Add(XmlObject& element, const char* name, const std::string& value)
{
    XmlObject property;
    property.SetName("property");
    property.SetAttribute("name", name);
    property.SetAttribute("value", value);
    element.AddChild(std::move(property));
}

XmlObject Describe(const SummaryFunction& f)
{
    XmlObject element;
    element.SetName("structure");
    element.SetAttribute("name", "pciDevice");
    element.SetAttribute("description", f.caption);
    element.SetAttribute("caption", f.caption);
    Add(element, "bus", std::to_string(f.bus));
    Add(element, "device", std::to_string(f.device));
    Add(element, "function", std::to_string(f.function));
    Add(element, "vendorID", FormatString("%04X", f.vendorId));
    Add(element, "deviceID", FormatString("%04X", f.deviceId));
    Add(element, "subVendorID", FormatString("%04X", f.subVendorId));
    Add(element, "subsystemID", FormatString("%04X", f.subsystemId));
    Add(element, "revisionID", FormatString("%02Xh", f.revisionId));
    Add(element, "classCode", FormatString("%02X", f.classCode));
    Add(element, "subClassCode", FormatString("%02X", f.subClassCode));
    Add(element, "slotNumber", std::to_string(f.slotNumber));
    Add(element, "caption", f.caption);
    Add(element, "BAR0", FormatString("%08X", f.bar0));
    Add(element, "ioPortBaseAddress0", FormatString("%04X", f.ioPortBase & 0xFFFFu));
    return element;
}

}  // namespace

std::string WritePciSummary(std::vector<SummaryFunction> functions)
{
    std::sort(functions.begin(), functions.end(), [](const SummaryFunction& a, const SummaryFunction& b) {
        return std::tie(a.bus, a.device, a.function) < std::tie(b.bus, b.device, b.function);
    });
    XmlObject root;
    root.SetName("pciSummary");
    for (const SummaryFunction& f : functions)
        root.AddChild(Describe(f));
    return root.ToString();
}

std::string WriteErrorSummary(const std::string& reason)
{
    XmlObject root;
    root.SetName("error");
    root.SetText(reason);
    return root.ToString();
}
