/*
 * Fills the configuration bytes of PCI functions from lspci hex dumps, and offers the address
 * parser and function lookup that descriptions use too. Both entry points push lines one by one
 * through a DumpReader: an address line creates a function and makes it current, the hex lines
 * after it write into that function, and an empty line ends it. A line that fits no form throws
 * through its Fail, and functions added before it stay in the map.
 */
#include "standins/sim/lspcidump.h"

#include <algorithm>
#include <string_view>

#include "common/foundation/textutil.h"

namespace {

// Reads exactly count hexadecimal digits. After false, value may be untouched or hold a partial
// number, so callers use it only after true.
bool HexRun(std::string_view text, std::size_t at, std::size_t count, unsigned& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

// Length of the address at the start of the text, 0 when there is none.
std::size_t AddressPrefix(std::string_view text, PciAddress& at)
{
    unsigned domain = 0, bus, device, function;
    std::size_t p = 0;
    if (text.size() > 4 && text[4] == ':' && HexRun(text, 0, 4, domain))
        p = 5;
    // For 0000:3a:00.1 p is 5, the bus is read at 5, the device at 8 and the function digit at 11,
    // giving length 12. A domain read that failed halfway cannot leak into the result: its colon
    // at text[4] would then have to be the second device digit, which fails here.
    if (!HexRun(text, p, 2, bus) || p + 2 >= text.size() || text[p + 2] != ':' || !HexRun(text, p + 3, 2, device) ||
        p + 5 >= text.size() || text[p + 5] != '.' || p + 6 >= text.size() || text[p + 6] < '0' || text[p + 6] > '7')
        return 0;
    function = static_cast<unsigned>(text[p + 6] - '0');
    // Two hexadecimal digits reach 255, but a PCI device number has five bits, so 1f is the
    // highest.
    if (device > 31)
        return 0;
    at = PciAddress{static_cast<uint16_t>(domain), static_cast<uint8_t>(bus), static_cast<uint8_t>(device),
                    static_cast<uint8_t>(function)};
    return p + 7;
}

// The 16 bytes of a dump line in the form lspci writes it, " hh" each after the colon;
// false when the line has any other form.
bool ReadPlainBytes(std::string_view bytes, uint8_t* out)
{
    constexpr std::size_t kLength = 16 * 3;
    if (bytes.size() != kLength)
        return false;
    for (std::size_t i = 0; i < 16; ++i) {
        unsigned value = 0;
        if (bytes[3 * i] != ' ' || !HexRun(bytes, 3 * i + 1, 2, value))
            return false;
        out[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// "OFF: hh hh ... hh" into the function's bytes; false when the line has another form.
bool ReadHexLine(const DescriptionLine& line, std::string_view text, SimPciFunction& f)
{
    std::size_t colon = text.find(':');
    unsigned offset = 0;
    // A missing colon gives npos, which the upper bound refuses as well. Three digits are needed
    // for offsets from 100 up.
    if (colon < 2 || colon > 3 || !HexRun(text, 0, colon, offset))
        return false;
    uint8_t values[16];
    // Dump files hold tens of thousands of these lines: the form lspci writes is read
    // straight away, any other through the description's own word rules.
    if (!ReadPlainBytes(text.substr(colon + 1), values)) {
        DescriptionLine bytes = line;
        bytes.raw = text.substr(colon + 1);
        bytes.Tokenize();
        if (bytes.words.size() != 16)
            line.Fail("a dump line holds 16 bytes");
        for (std::size_t i = 0; i < 16; ++i)
            values[i] = bytes.HexByte(i);
    }
    // Offset 40 is accepted and 48 refused. The checks come before the copy, so a refused line
    // changes no byte.
    if (offset % 16 != 0 || offset >= SimPciFunction::kConfigSize)
        line.Fail("dump offset out of place");
    std::copy(values, values + 16, f.config.Writable(offset, 16));
    return true;
}

}  // namespace

bool ParsePciAddress(const std::string& text, PciAddress& at)
{
    PciAddress parsed;
    if (AddressPrefix(text, parsed) != text.size())
        return false;
    at = parsed;
    return true;
}

SimPciFunction& FunctionAt(std::map<PciAddress, SimPciFunction>& functions, const PciAddress& at,
                           const DescriptionLine& line)
{
    // Serves as the search result and, when the address is new, as the insertion hint. std::map
    // keeps its elements in place, so the returned reference stays valid when later functions are
    // added.
    auto found = functions.lower_bound(at);
    if (found != functions.end() && found->first == at)
        return found->second;
    if (functions.size() == kMaxFunctions)
        line.Fail("more than " + std::to_string(kMaxFunctions) + " PCI functions");
    return functions.try_emplace(found, at)->second;
}

namespace {

// Reads a dump line by line; `current` is the function the hex lines fill.
class DumpReader {
public:
    DumpReader(bool inlineText, std::map<PciAddress, SimPciFunction>& into) : inlineText_(inlineText), into_(into) {}

    void Read(const DescriptionLine& line)
    {
        const std::string trimmed = inlineText_ ? TrimBlanks(line.raw) : std::string();
        const std::string_view text = inlineText_ ? std::string_view(trimmed) : std::string_view(line.raw);
        if (text.empty()) {
            current_ = nullptr;
            return;
        }
        if (!inlineText_ && (text[0] == ' ' || text[0] == '\t'))
            return;
        PciAddress at;
        std::size_t length = AddressPrefix(text, at);
        if (length != 0 && (length == text.size() || text[length] == ' ')) {
            // The map may already hold functions from a function block or an earlier dump. A dump
            // for an address must therefore come before the function block that adjusts it.
            if (into_.count(at) != 0)
                line.Fail("function " + std::string(text.substr(0, length)) + " given twice");
            current_ = &FunctionAt(into_, at, line);
            if (length < text.size())
                current_->caption = TrimBlanks(text.substr(length + 1));
            return;
        }
        if (current_ == nullptr)
            line.Fail("configuration bytes without a function line before them");
        if (!ReadHexLine(line, text, *current_))
            line.Fail("not a line of an lspci dump");
    }

private:
    bool inlineText_;
    std::map<PciAddress, SimPciFunction>& into_;
    SimPciFunction* current_ = nullptr;
};

}  // namespace

void ReadLspciDump(const std::vector<DescriptionLine>& lines, bool inlineText,
                   std::map<PciAddress, SimPciFunction>& into)
{
    DumpReader reader(inlineText, into);
    for (const DescriptionLine& line : lines)
        reader.Read(line);
}

void ReadLspciDumpFile(const std::string& file, const std::string& content, std::map<PciAddress, SimPciFunction>& into)
{
    DumpReader reader(false, into);
    ForEachLine(file, content, [&reader](const DescriptionLine& line) { reader.Read(line); });
}
