#include "standins/kestu_dl/summaryfunction.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <tuple>

#include "common/foundation/xmlchars.h"
#include "common/foundation/xmlescape.h"
#include "common/foundation/xmlobject.h"

// The summary is written as text straight away, in the form the element model writes:
// on a machine of thousands of functions, building a tree of it and writing that cost
// more than all the rest of an id.
namespace {

// Room for the longest number written: eight hexadecimal digits and "h".
using NumberText = char[16];

std::string_view Decimal(NumberText& buffer, int value)
{
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

// `digits` upper-case hexadecimal digits, the value below 16^digits.
std::string_view Hex(NumberText& buffer, std::uint32_t value, std::size_t digits)
{
    for (std::size_t i = digits; i-- > 0; value >>= 4)
        buffer[i] = "0123456789ABCDEF"[value & 0xFu];
    return {buffer, digits};
}

std::string_view Revision(NumberText& buffer, std::uint8_t value)
{
    Hex(buffer, value, 2);
    buffer[2] = 'h';
    return {buffer, 3};
}

// name="escaped value" after a blank; names are plain words.
void AddAttribute(std::string& out, std::string_view name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(out, CutAtNonXmlChar(value), true);
    out += '"';
}

void AddProperty(std::string& out, std::string_view name, std::string_view value)
{
    out += "    <property name=\"";
    out += name;
    out += "\" value=\"";
    AppendEscaped(out, CutAtNonXmlChar(value), true);
    out += "\"/>\n";
}

void Describe(std::string& out, const SummaryFunction& f)
{
    NumberText n;
    out += "  <structure";
    AddAttribute(out, "name", "pciDevice");
    AddAttribute(out, "description", f.caption);
    AddAttribute(out, "caption", f.caption);
    out += ">\n";
    AddProperty(out, "bus", Decimal(n, f.bus));
    AddProperty(out, "device", Decimal(n, f.device));
    AddProperty(out, "function", Decimal(n, f.function));
    AddProperty(out, "vendorID", Hex(n, f.vendorId, 4));
    AddProperty(out, "deviceID", Hex(n, f.deviceId, 4));
    AddProperty(out, "subVendorID", Hex(n, f.subVendorId, 4));
    AddProperty(out, "subsystemID", Hex(n, f.subsystemId, 4));
    AddProperty(out, "revisionID", Revision(n, f.revisionId));
    AddProperty(out, "classCode", Hex(n, f.classCode, 2));
    AddProperty(out, "subClassCode", Hex(n, f.subClassCode, 2));
    AddProperty(out, "slotNumber", Decimal(n, f.slotNumber));
    AddProperty(out, "caption", f.caption);
    AddProperty(out, "BAR0", Hex(n, f.bar0, 8));
    AddProperty(out, "ioPortBaseAddress0", Hex(n, f.ioPortBase & 0xFFFFu, 4));
    out += "  </structure>\n";
}

}  // namespace

std::string WritePciSummary(std::vector<SummaryFunction> functions)
{
    const auto byAddress = [](const SummaryFunction& a, const SummaryFunction& b) {
        return std::tie(a.bus, a.device, a.function) < std::tie(b.bus, b.device, b.function);
    };
    // A simulated machine's list comes in address order already; sorting it anyway cost
    // more than writing it on a machine of tens of thousands of functions.
    if (!std::is_sorted(functions.begin(), functions.end(), byAddress))
        std::sort(functions.begin(), functions.end(), byAddress);
    if (functions.empty())
        return "<pciSummary/>\n";
    // Room for the whole text at once: growing it step by step copies it each time, and
    // the heap keeps the pages of the steps it let go. A function takes some 700 bytes
    // and three times its caption; a longer text grows as usual.
    constexpr std::size_t kRoomPerFunction = 1024;
    std::string out;
    out.reserve(functions.size() * kRoomPerFunction);
    out = "<pciSummary>\n";
    for (const SummaryFunction& f : functions)
        Describe(out, f);
    // Appended in place: `out + ...` would hold a second whole copy of the summary.
    out += "</pciSummary>\n";
    return out;
}

std::string WriteErrorSummary(const std::string& reason)
{
    XmlObject root;
    root.SetName("error");
    root.SetText(reason);
    return root.ToString();
}
