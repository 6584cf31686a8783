// Every field of every structure of the mapped types, in the six real tables, compared
// with what the independent decoder printed for the same bytes. The mapping is one table
// of rules: our property, and how the reference's text becomes the values we may show.
// Where our record differs from the reference on purpose, the rule says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "common/smbios/smbiosentrypoint.h"
#include "common/smbios/smbiosversion.h"
#include "common/smbios/smbioswalker.h"
#include "smbios_reference.h"
#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// What the reference lets us show: nullopt when it does not show the field at all (such
// a row names the reason), an empty list when we must write no such property, else the
// values accepted.
using Accepted = std::optional<std::vector<std::string>>;
using Expectation = std::function<Accepted(const ReferenceStructure&)>;

struct FieldRule {
    // Rows are chosen by this structure type alone. Several rows may name the same property when
    // both its value and its raw attribute are compared.
    unsigned type;
    const char* property;  // our property name; "@name" is an attribute of the record
    // Which attribute of the property element is compared, "value" or "raw". It stays empty for
    // "@name" rows, which read the record itself.
    const char* attribute;
    Expectation expected;
    // Null when the texts agree or differ in wording only. It is printed with a failing field, and
    // a row whose expectation is nullopt must have one, or CompareRecord fails it.
    const char* rule;  // where we differ from the reference on purpose, the rule we follow
};

// A filled optional with an empty list, not nullopt. It demands that the property be missing,
// whereas nullopt demands that it be there and leaves its value unchecked.
const Accepted kAbsent = std::vector<std::string>{};

// An empty string given here is still a value that must be shown; it does not mean absence.
Accepted One(const std::string& value)
{
    return std::vector<std::string>{value};
}

std::string RightTrimmed(std::string s)
{
    // For an empty or all-blank string the search gives npos, and npos + 1 wraps to 0, so
    // everything is erased. Only blanks count, not tabs.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Upper-case hexadecimal, zero-filled to digits (0: no filling).
std::string Hex(unsigned long long n, int digits)
{
    char text[32];
    // The width only fills and never cuts: Hex(0x2D, 4) is "002D", while Hex(0x12345, 4) stays
    // "12345".
    std::snprintf(text, sizeof text, "%0*llX", digits, n);
    return text;
}

unsigned long long Number(const std::string& text, int base = 10)
{
    // Conversion stops at the first character that is not a digit, so "1333 MT/s" gives 1333; with
    // base 16 a leading "0x" is accepted. Text without a leading number throws, which ends the
    // test instead of comparing a wrong value.
    return std::stoull(text, nullptr, base);
}

// The reference's text of a field, mapped; the property must be absent when the
// reference does not show the field.
Expectation Mapped(const std::string& key, std::function<Accepted(const std::string&)> map)
{
    // Key and map are captured by value, because the expectation is kept in the rule table long
    // after the expression that made it is gone.
    return [key, map](const ReferenceStructure& ref) -> Accepted {
        const std::string* text = ref.Field(key);
        return text ? map(*text) : kAbsent;
    };
}

Expectation Same(const std::string& key)
{
    // The reference's text must match to the letter; nothing is trimmed, not even trailing blanks.
    return Mapped(key, One);
}

// A string field: trailing blanks are not ours; string 0, a missing or a blank string
// show "Not available" (the reference names the first "Not Specified").
Expectation String(const std::string& key)
{
    return Mapped(key, [](const std::string& text) -> Accepted {
        const std::string trimmed = RightTrimmed(text);
        if (trimmed.empty() || trimmed == "<BAD INDEX>")
            return One("Not available");
        // A table string could itself read "Not Specified", and the reference's text would look
        // the same as for string 0. Both answers are therefore accepted.
        if (trimmed == "Not Specified")
            return std::vector<std::string>{"Not available", trimmed};
        return One(trimmed);
    });
}

// A name the reference words differently.
Expectation Worded(const std::string& key, std::map<std::string, std::string> ours)
{
    // Names not in the map pass through unchanged, so the map needs only those that differ. A name
    // the reference gives and our decoder words otherwise then fails the comparison instead of
    // being skipped.
    return Mapped(key, [ours](const std::string& text) {
        const auto it = ours.find(text);
        return One(it == ours.end() ? text : it->second);
    });
}

// "0x002D" as "002Dh"; the reference names the two reserved handles.
Accepted HandleText(const std::string& text)
{
    // These two names stand for the values FFFEh and FFFFh and have no digits to convert, so they
    // must be handled before Number, which would throw on them.
    if (text == "Not Provided")
        return One("FFFEh");
    if (text == "No Error")
        return One("FFFFh");
    return One(Hex(Number(text, 16), 4) + "h");
}

// The reference's "N kB", "N MB", "N GB", "N TB" in kilobytes.
unsigned long long Kilobytes(const std::string& text)
{
    char unit[8] = "";
    unsigned long long n = 0;
    // The 7 leaves room for the terminator in unit. Text that does not start with a number leaves
    // n at 0 and the unit empty, so "No Module Installed" comes out as 0.
    std::sscanf(text.c_str(), "%llu %7s", &n, unit);
    const std::string u = unit;
    // Each step up is ten bits: "2 GB" is 2 << 20 = 2097152. Any other unit word, "kB" included,
    // is taken as kilobytes.
    const int shift = u == "MB" ? 10 : u == "GB" ? 20 : u == "TB" ? 30 : 0;
    return n << shift;
}

// "1333 MT/s" as our "1333 MHz"; the reference's "Unknown" is the value 0.
Accepted Rate(const std::string& text, const char* zero, bool raw)
{
    // The caller passes the text for a rate of 0, because the properties differ in it: speed shows
    // "0 MHz" and the configured clock "Unknown". The raw form shows the number itself and ignores
    // that argument.
    const unsigned long long n = text == "Unknown" ? 0 : Number(text);
    if (raw)
        return One(std::to_string(n));
    return One(n ? std::to_string(n) + " MHz" : zero);
}

// "1.5 V" as our "1500 mV".
Accepted Millivolts(const std::string& text, bool raw)
{
    // Rounded, not cut: a decimal such as 1.35 has no exact binary form, and its product may land
    // just below 1350.
    const long mv = text == "Unknown" ? 0 : std::lround(std::stod(text) * 1000);
    if (raw)
        return One(std::to_string(mv));
    return One(mv ? std::to_string(mv) + " mV" : "Unknown");
}

// ---- processor ----

// The reference prints the eight identification bytes in memory order.
Accepted CpuidWord(const std::string& id, int first)
{
    // The words are little-endian, so each group of four bytes is put together from its last byte
    // to its first. With first = 0, "A7 06 01 00 ..." gives "000106A7"; first = 4 takes the second
    // word. Text without eight bytes yields a marker that no record shows, so the field fails and
    // prints what was read.
    unsigned b[8] = {};
    if (std::sscanf(id.c_str(), "%x %x %x %x %x %x %x %x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]) != 8)
        return One("<unreadable " + id + ">");
    return One(Hex(b[first + 3], 2) + Hex(b[first + 2], 2) + Hex(b[first + 1], 2) + Hex(b[first], 2));
}

// "0x0005" as "0005h"; no property for a cache the processor does not have.
Accepted CacheHandle(const std::string& text)
{
    // This test has to come before HandleText, which would turn "Not Provided" into "FFFEh". The
    // prefix "No " does not cover "Not Provided", hence the two conditions.
    if (text == "Not Provided" || text.rfind("No ", 0) == 0)
        return kAbsent;
    return HandleText(text);
}

// ---- cache ----

// The Configuration line: "Enabled, Not Socketed, Level 1".
std::string ConfigurationPart(const ReferenceStructure& ref, int part)
{
    // The line must be there, as the pointer is used unchecked. In "Enabled, Not Socketed, Level
    // 1" the separators stand at 7 and 21, so part 1 is the 12 characters from 9 on and part 2
    // starts at 23.
    const std::string& text = *ref.Field("Configuration");
    const std::size_t first = text.find(", ");
    const std::size_t second = text.find(", ", first + 2);
    if (part == 0)
        return text.substr(0, first);
    if (part == 1)
        return text.substr(first + 2, second - first - 2);
    return text.substr(second + 2);
}

// Sizes above 1000 KB are in units of 1000 KB, below 2 with one decimal.
std::string CacheSizeText(unsigned long long kb)
{
    // 256 gives "256KB", 1024 becomes 1.024 and gives "1.0MB", 6144 gives "6MB". Exactly 1000
    // stays "1000KB". A size of 0 would give "0.0KB", so the installed size is tested for 0 before
    // it comes here.
    double size = static_cast<double>(kb);
    char unit = 'K';
    if (kb > 1000) {
        size /= 1000;
        unit = 'M';
    }
    char text[32];
    if (size < 2)
        std::snprintf(text, sizeof text, "%3.1f%cB", size, unit);
    else
        std::snprintf(text, sizeof text, "%.0f%cB", size, unit);
    return text;
}

Accepted Associativity(const std::string& text)
{
    // "8-way Set-associative" becomes "8-way Set Associative", while "24-way Set-associative"
    // becomes "Undetermined". Text without the set-associative wording is expected unchanged.
    static const std::set<std::string> kNamedWays = {"2-way", "4-way", "8-way", "16-way"};
    const std::size_t set = text.find(" Set-associative");
    if (set == std::string::npos)
        return One(text);
    const std::string ways = text.substr(0, set);
    return One(kNamedWays.count(ways) ? ways + " Set Associative" : "Undetermined");
}

// ---- slots ----

// The reference's "Type" line is the width (missing for Other and Unknown) then the type.
struct SlotType {
    // The widths we may show: one when the reference prints it, both "Other" and "Unknown" when it
    // leaves it out and cannot tell which it was.
    std::vector<std::string> widths;
    std::string type;
    int generation = 0;  // PCI Express generation; 0 for other slots
};

SlotType ParseSlotType(const std::string& text)
{
    // The widths as the reference prints them and as we do. A first word that is not in this table
    // is taken as part of the type, not as a width.
    static const std::map<std::string, std::string> kWidths = {
        {"8-bit", "8 bit"},     {"16-bit", "16 bit"}, {"32-bit", "32 bit"}, {"64-bit", "64 bit"},
        {"128-bit", "128 bit"}, {"x1", "1x"},         {"x2", "2x"},         {"x4", "4x"},
        {"x8", "8x"},           {"x12", "12x"},       {"x16", "16x"},       {"x32", "32x"}};
    // Starts from a line without a width: the whole text is the type. The next step narrows this
    // if a known width leads, so "x16 PCI Express 3 x16" gives width "16x" and type "PCI Express 3
    // x16".
    SlotType slot{{"Other", "Unknown"}, text};
    const std::size_t blank = text.find(' ');
    if (blank != std::string::npos && kWidths.count(text.substr(0, blank))) {
        slot.widths = {kWidths.at(text.substr(0, blank))};
        slot.type = text.substr(blank + 1);
    }
    // "PCI Express 3 x16" is our "PCI Express Gen3 16x".
    if (slot.type.rfind("PCI Express", 0) == 0) {
        // Stays 1 when the text names no generation, since a bare "PCI Express" is the first one.
        unsigned gen = 1;
        char lanes[8] = "";
        // The result tells the forms apart: "PCI Express 3 x16" converts two items, "PCI Express
        // 2" one, and "PCI Express x8" none, because the x is no number. Bare "PCI Express" gives
        // a negative result, which the tests for n >= 1 also turn down.
        const int n = std::sscanf(slot.type.c_str(), "PCI Express %u x%7s", &gen, lanes);
        std::string ours = "PCI Express";
        // The blank in "Gen 2" and the missing one in "Gen3" are both part of the expected
        // spelling.
        if (n >= 1 && gen == 2)
            ours += " Gen 2";
        if (n >= 1 && gen == 3)
            ours += " Gen3";
        // Reads the lanes when no generation stands before them: "PCI Express x8" becomes "PCI
        // Express 8x". For a text with both, this scan fails at the digit and leaves the lanes
        // found by the first scan in place.
        if (std::sscanf(slot.type.c_str(), "PCI Express x%7s", lanes) == 1 || n == 2)
            ours += std::string(" ") + lanes + "x";
        // Replaced only now, since both scans read the reference's wording from it.
        slot.type = ours;
        slot.generation = n >= 1 ? static_cast<int>(gen) : 1;
    }
    return slot;
}

Accepted LinkSpeed(const std::string& text)
{
    // Generation 0 marks a slot that is not PCI Express. Such a slot, and any generation past 3,
    // must show no link speed.
    switch (ParseSlotType(text).generation) {
    case 1:
        return One("2.5 GT/s");
    case 2:
        return One("5.0 GT/s");
    case 3:
        return One("8.0 GT/s");
    default:
        return kAbsent;
    }
}

// "0000:02:00.0": segment, bus, device and function in hexadecimal. Bus and
// device/function both all ones mean the slot has no address.
Expectation BusAddress(int part)
{
    return Mapped("Bus Address", [part](const std::string& text) -> Accepted {
        unsigned segment = 0, bus = 0, device = 0, function = 0;
        // The reference's parts are hexadecimal and ours decimal, so bus "1c" is expected as "28".
        // The segment is read only to get past it.
        if (std::sscanf(text.c_str(), "%x:%x:%x.%x", &segment, &bus, &device, &function) != 4)
            return One("<unreadable " + text + ">");
        // The three parts are tested together, so the bus, device and function rows all expect
        // absence or all expect a value.
        if (bus == 0xFF && device == 0x1F && function == 7)
            return kAbsent;
        const unsigned values[] = {bus, device, function};
        return One(std::to_string(values[part]));
    });
}

// ---- memory ----

// Maximum capacity: whole divisions by 1024 into the largest of KB, MB and GB.
Accepted Capacity(const std::string& text, bool raw)
{
    // 16 GB is 16777216 KB, then 16384, then 16, which gives "16 GB". 1536 MB ends as "1 GB",
    // because each division drops its remainder. The loop stops as soon as the number is 1023 or
    // less.
    unsigned long long kb = Kilobytes(text);
    if (raw)
        return One(std::to_string(kb));
    char unit = 'K';
    for (char larger : {'M', 'G'}) {
        if (kb <= 1023)
            break;
        kb /= 1024;
        unit = larger;
    }
    return One(std::to_string(kb) + " " + unit + "B");
}

// Device size: megabytes (kilobytes with bit 15 set), raw the size word.
Accepted DeviceSize(const std::string& text, bool raw)
{
    // Both names must be caught before Kilobytes, which would read either of them as 0. They stand
    // for the size words 0 and FFFFh.
    if (text == "No Module Installed")
        return One(raw ? "0000h" : "Not Installed");
    if (text == "Unknown")
        return One(raw ? "FFFFh" : "Unknown");
    const unsigned long long kb = Kilobytes(text);
    // Whole megabytes that fit below 7FFFh: 4 GB is 4096 MB, shown as "4096 Mbytes" with the raw
    // word "1000h".
    if (kb % 1024 == 0 && kb / 1024 < 0x7FFF)
        return One(raw ? Hex(kb / 1024, 4) + "h" : std::to_string(kb / 1024) + " Mbytes");
    // What is not a whole number of megabytes was stored in kilobytes with bit 15 set: 512 KB is
    // 8000h | 200h, the raw word "8200h".
    if (kb < 0x8000 && kb % 1024 != 0)
        return One(raw ? Hex(0x8000 | kb, 4) + "h" : std::to_string(kb) + " Kilobytes");
    // The size no longer fits the word, which then holds 7FFFh as a sign to look at the extended
    // size. The true size is compared by the ExtendedSize rule.
    return One(raw ? "7FFFh" : "32767 Mbytes");
}

Accepted ExtendedSize(const ReferenceStructure& ref)
{
    const std::string* size = ref.Field("Size");
    // The limit is the one at which DeviceSize gives 7FFFh, so the two rules have to change
    // together. An empty socket reads as 0 KB and falls under it. 32 GB is expected as "32768
    // Mbytes".
    if (!size || Kilobytes(*size) / 1024 < 0x7FFF || size->find("B") == std::string::npos)
        return kAbsent;
    return One(std::to_string(Kilobytes(*size) / 1024) + " Mbytes");
}

// "Width bits", or "Unknown" for FFFFh (the reference also says so for 0).
Accepted Width(const std::string& text, bool raw)
{
    // One word of the reference covers two stored values, so either answer passes: "Unknown" or
    // raw 65535 for FFFFh, and "0" for 0.
    if (text == "Unknown")
        return raw ? std::vector<std::string>{"65535", "0"} : std::vector<std::string>{"Unknown", "0"};
    return One(std::to_string(Number(text)));
}

// The reference lists the names of the set type-detail bits 1 to 15; bit 0 is reserved.
Accepted TypeDetail(const std::string& text)
{
    // The index is the bit number. Entry 0 only keeps the places right and is never compared, as
    // the search starts at 1.
    static const char* const kBits[] = {"",
                                        "Other",
                                        "Unknown",
                                        "Fast-paged",
                                        "Static Column",
                                        "Pseudo-static",
                                        "RAMBus",
                                        "Synchronous",
                                        "CMOS",
                                        "EDO",
                                        "Window DRAM",
                                        "Cache DRAM",
                                        "Non-Volatile",
                                        "Registered (Buffered)",
                                        "Unbuffered (Unregistered)",
                                        "LRDIMM"};
    unsigned word = 0;
    // "None" means that no bit is set; it is not a name in the table and would otherwise end as
    // unreadable.
    std::string rest = text == "None" ? "" : text;
    while (!rest.empty()) {
        bool found = false;
        for (unsigned bit = 1; bit < std::size(kBits); ++bit) {
            const std::string name = kBits[bit];
            // Names are joined by blanks and some contain blanks themselves, so the text cannot be
            // split at them. A name counts only when a blank or the end of the text follows it,
            // and it is then cut off together with that blank.
            if (rest.rfind(name, 0) == 0 && (rest.size() == name.size() || rest[name.size()] == ' ')) {
                word |= 1u << bit;
                rest.erase(0, std::min(rest.size(), name.size() + 1));
                found = true;
                break;
            }
        }
        // Without this exit an unknown name would never be consumed and the outer loop would not
        // end.
        if (!found)
            return One("<unreadable " + text + ">");
    }
    // The reference does not show bit 0, so the word is accepted with and without it. "Synchronous
    // Registered (Buffered)" sets bits 7 and 13, 80h + 2000h, which allows "8320" and "8321".
    return std::vector<std::string>{std::to_string(word), std::to_string(word | 1)};
}

// The reference shows the rank bits of the attributes byte (the other bits are reserved).
Expectation Attributes(bool raw)
{
    return [raw](const ReferenceStructure& ref) -> Accepted {
        const std::string* rank = ref.Field("Rank");
        // The length decides as well as the reference: in a structure of 20h bytes or less we show
        // no such property even if the reference prints a rank.
        if (!rank || ref.length <= 0x20)
            return kAbsent;
        // "Unknown" is the reference's word for rank bits of 0; rank 2 is expected as "02h" and
        // raw "2".
        const unsigned long long bits = *rank == "Unknown" ? 0 : Number(*rank);
        return One(raw ? std::to_string(bits) : Hex(bits, 2) + "h");
    };
}

// "0" for a device set of none, else the set number.
Accepted DeviceSet(const std::string& text)
{
    // The set number is a byte in which 0 means no set and FFh means unknown; we show the number
    // in all cases.
    if (text == "None")
        return One("0");
    return One(text == "Unknown" ? "255" : text);
}

// ---- mapped addresses ----

// The reference shows byte addresses; ours are kilobytes.
Accepted StartKilobytes(const std::string& text)
{
    // The shift by 10 turns bytes into kilobytes: 0x00100000000 is expected as "00400000h".
    return One(Hex(Number(text, 16) >> 10, 8) + "h");
}

Accepted EndKilobytes(const std::string& text)
{
    // The end address is that of the last byte. Adding 1 gives the first byte past the range, and
    // after the division the 1 is taken off again to name the last kilobyte: 0x000FFFFFFFF gives
    // "003FFFFFh".
    return One(Hex(((Number(text, 16) + 1) >> 10) - 1, 8) + "h");
}

Accepted RangeGigabytes(const std::string& text, bool raw)
{
    char gb[32];
    // A gigabyte is 1048576 KB, so "512 MB" is expected as "0.500000 Gbytes". The raw attribute
    // has the same number without the unit.
    std::snprintf(gb, sizeof gb, "%f", static_cast<double>(Kilobytes(text)) / 1048576.0);
    return One(raw ? std::string(gb) : std::string(gb) + " Gbytes");
}

// A position or depth of 0 is not shown by the reference; FFh it calls "Unknown".
Expectation Position(const std::string& key, bool shownWhenZero)
{
    return [key, shownWhenZero](const ReferenceStructure& ref) -> Accepted {
        const std::string* text = ref.Field(key);
        // The flag speaks of the reference. When it does print zeros, a missing line means the
        // structure lacks the field and we must show nothing; when it leaves them out, a missing
        // line stands for 0, which we do show.
        if (!text)
            return shownWhenZero ? kAbsent : One("0");
        // Either number passes for "Unknown", 255 or 0.
        if (*text == "Unknown")
            return std::vector<std::string>{"255", "0"};
        return One(*text);
    };
}

const char kStringRule[] = "trailing blanks removed; string 0 and blank strings show \"Not available\"";
const char kHandleRule[] = "handles as four digits and h";
const char kBadIndexRule[] = "codes past a name table show \"Undetermined\"";

// ---- repeated properties, counted lists, probes ----

// The values of a repeated property, in order, as one text.
std::string Joined(const std::vector<std::string>& values)
{
    // Both sides of a "*" rule are joined this way, so a single text comparison covers the number
    // of values, their order and their wording: two values a and b become "a | b".
    std::string text;
    for (const std::string& value : values)
        text += (text.empty() ? "" : " | ") + value;
    return text;
}

// A string field the reference leaves out when it is string 0.
Expectation StringOrNone(const std::string& key)
{
    // String alone would demand absence when the line is missing. Here the missing line is itself
    // the sign of string 0, and the property must be there with "Not available".
    const Expectation string = String(key);
    return [key, string](const ReferenceStructure& ref) -> Accepted {
        return ref.Field(key) ? string(ref) : One("Not available");
    };
}

// A number the reference prints in decimal ("50 bytes", "3") or with 0x, as our hex form.
Expectation HexOf(const std::string& key, int digits)
{
    return Mapped(key, [digits](const std::string& text) {
        // "50 bytes" is read as decimal and with four digits gives "0032h". After a 0x prefix the
        // digits are read as hexadecimal.
        const bool hex = text.rfind("0x", 0) == 0;
        return One(Hex(Number(hex ? text.substr(2) : text, hex ? 16 : 10), digits) + "h");
    });
}

// "Key 1", "Key 2" ... as far as the reference numbers them, each mapped.
Expectation Numbered(const std::string& key, std::function<std::string(const std::string&)> map)
{
    return [key, map](const ReferenceStructure& ref) -> Accepted {
        std::vector<std::string> values;
        // Numbers start at 1, and the loop ends at the first one the reference does not have, so
        // anything after a gap would not be seen. Without any entry the property must be absent.
        for (int n = 1; const std::string* text = ref.Field(key + " " + std::to_string(n)); ++n)
            values.push_back(map(*text));
        return values.empty() ? kAbsent : One(Joined(values));
    };
}

std::string StringText(const std::string& text)
{
    // Gives one text where String can give two, because the result goes into a joined list that
    // has no room for alternatives.
    const std::string trimmed = RightTrimmed(text);
    return trimmed.empty() || trimmed == "Not Specified" ? "Not available" : trimmed;
}

// The reference's on-board device types; those it names past Sound are codes our table
// does not have.
std::string OnBoardType(const std::string& status, const std::string& type)
{
    // Our record shows these device types by number, in lower case as "0ah".
    static const std::map<std::string, std::string> kInvalid = {{"PATA Controller", "invalid (08h)"},
                                                                {"SATA Controller", "invalid (09h)"},
                                                                {"SAS Controller", "invalid (0ah)"}};
    const auto it = kInvalid.find(type);
    return status + ", " + (it == kInvalid.end() ? type : it->second);
}

// Each on-board device's lines, in order.
Accepted OnBoardDevices(const ReferenceStructure& ref, bool description)
{
    std::vector<std::string> values;
    const std::vector<std::string>& types = ref.Repeated("Type");
    const std::vector<std::string>& status = ref.Repeated("Status");
    const std::vector<std::string>& descriptions = ref.Repeated("Description");
    // The three lists run in parallel, one entry per device. A missing status or description makes
    // at() throw instead of pairing a device with the wrong line.
    for (std::size_t i = 0; i < types.size(); ++i)
        values.push_back(description ? StringText(descriptions.at(i)) : OnBoardType(status.at(i), types[i]));
    return One(Joined(values));
}

// The reference's event log type names (codes 01h to 17h, then the ranges).
std::string LogType(const std::string& text)
{
    static const std::map<std::string, std::string> kOurs = {
        {"Single-bit ECC memory error", "Single-bit ECC Memory Error"},
        {"Multi-bit ECC memory error", "Multi-bit ECC Memory Error"},
        {"Parity memory error", "Parity Memory Error"},
        {"Bus timeout", "Bus Time-out"},
        {"I/O channel block", "I/O Channel Check"},
        {"Software NMI", "Software NMI"},
        {"POST memory resize", "POST Memory Resize"},
        {"POST error", "POST Error"},
        {"PCI parity error", "PCI Parity Error"},
        {"PCI system error", "PCI System Error"},
        {"CPU failure", "CPU Failure"},
        {"EISA failsafe timer timeout", "EISA FailSafe Timer Time-out"},
        {"Correctable memory log disabled", "Correctable Memory Log Disabled"},
        {"Logging disabled", "Logging Disabled For Specific Event Type"},
        {"System limit exceeded", "System Limit Exceeded, e.g. Voltage or Temperature"},
        {"Asynchronous hardware timer expired", "Asynchronous Hardware Timer Expired"},
        {"System configuration information", "System Configuration Info"},
        {"Hard disk information", "Hard-disk Info"},
        {"System reconfigured", "System Reconfigured"},
        {"Uncorrectable CPU-complex error", "Uncorrectable CPU-complex Error"},
        {"Log area reset/cleared", "Log Area Reset/Cleared"},
        {"System boot", "System Boot"},
        {"OEM-specific", "OEM Type"},
        {"End of log", "End of Log"}};
    const auto it = kOurs.find(text);
    // The marker equals no name we show, so an event name missing from the table fails the
    // comparison and appears in its message.
    return it == kOurs.end() ? "<unmapped " + text + ">" : it->second;
}

// The data format codes the reference names; it calls every code from 80h on OEM-specific.
Accepted LogDataFormat(const std::string& text)
{
    static const std::map<std::string, unsigned> kCodes = {{"None", 0},
                                                           {"Handle", 1},
                                                           {"Multiple-event", 2},
                                                           {"Multiple-event handle", 3},
                                                           {"POST results bitmap", 4},
                                                           {"System management", 5},
                                                           {"Multiple-event system management", 6}};
    std::vector<std::string> codes;
    // One name stands for 128 codes, so every one from "0080h" to "00FFh" is accepted.
    if (text == "OEM-specific") {
        for (unsigned code = 0x80; code <= 0xFF; ++code)
            codes.push_back(Hex(code, 4) + "h");
        return codes;
    }
    const auto it = kCodes.find(text);
    return One(it == kCodes.end() ? "<unmapped " + text + ">" : Hex(it->second, 4) + "h");
}

// The k-th descriptor's data format, for every k a descriptor count can reach.
void LogDataFormatRules(std::vector<FieldRule>& rules)
{
    // Rules keep only a pointer to their property name, so the generated names live in a static
    // vector that does not change once it is made.
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        for (int k = 0; k < 256; ++k)
            names.push_back("logDataFormatType#" + std::to_string(k));
        return names;
    }();
    // Our occurrences count from 0 and the reference's from 1, so "#0" goes with "Data Format 1".
    // For descriptors that a log does not have, the reference has no line and the row checks that
    // we show none either.
    for (int k = 0; k < 256; ++k)
        rules.push_back({15, kNames[k].c_str(), "value", Mapped("Data Format " + std::to_string(k + 1), LogDataFormat),
                         "the data format's code"});
}

// The reference's log access method names, as our code.
Accepted LogAccessMethod(const std::string& text)
{
    // The key is the complete name as the reference prints it; a name that differs in one
    // character ends in the unmapped marker and fails.
    static const std::map<std::string, unsigned> kCodes = {
        {"Indexed I/O, one 8-bit index port, one 8-bit data port", 0},
        {"Indexed I/O, two 8-bit index ports, one 8-bit data port", 1},
        {"Indexed I/O, one 16-bit index port, one 8-bit data port", 2},
        {"Memory-mapped physical 32-bit address", 3},
        {"General-purpose non-volatile data functions", 4}};
    const auto it = kCodes.find(text);
    return One(it == kCodes.end() ? "<unmapped " + text + ">" : Hex(it->second, 4) + "h");
}

// "Valid, Not Full": bit 0 valid, bit 1 full.
Accepted LogStatus(const std::string& text)
{
    // "Invalid" does not begin with "Valid", and ", Full" does not occur in ", Not Full", so the
    // plain searches are exact. "Valid, Not Full" gives "0001h".
    const unsigned valid = text.rfind("Valid", 0) == 0 ? 1 : 0;
    const unsigned full = text.find(", Full") != std::string::npos ? 2 : 0;
    return One(Hex(valid | full, 4) + "h");
}

// "Type 1" or "No Header".
Accepted LogHeaderFormat(const std::string& text)
{
    // Five characters cut off "Type ", leaving the number; "No Header" is code 0.
    return One(Hex(text == "No Header" ? 0 : Number(text.substr(5)), 4) + "h");
}

// The packed SBDS date: years since 1980, month and day.
Accepted SbdsDate(const std::string& text)
{
    unsigned year = 0, month = 0, day = 0;
    if (std::sscanf(text.c_str(), "%u-%u-%u", &year, &month, &day) != 3)
        return One("<unreadable " + text + ">");
    // The day takes the low five bits, the month the next four and the year the rest: 2008-03-15
    // is 28 << 9 | 3 << 5 | 15, shown as "386Fh".
    return One(Hex(((year - 1980) << 9) | (month << 5) | day, 4) + "h");
}

Accepted MaximumError(const std::string& text)
{
    // We show the byte even when it is FFh, so "Unknown" is expected as "255 percent".
    return One((text == "Unknown" ? std::string("255") : std::to_string(Number(text))) + " percent");
}

// The four two-bit statuses, reassembled in our order.
Accepted SecuritySettings(const ReferenceStructure& ref)
{
    // The array sets the order of our text. The first name is the reference's key, the second our
    // label; they differ in the case of "Power-on". All four lines must be there, since each is
    // used unchecked.
    const char* const order[][2] = {{"Front Panel Reset Status", "Front Panel Reset Status: "},
                                    {"Administrator Password Status", "Administrator Password Status: "},
                                    {"Keyboard Password Status", "Keyboard Password Status: "},
                                    {"Power-On Password Status", "Power-on Password Status: "}};
    std::string text;
    for (const auto& [key, label] : order)
        text += (text.empty() ? "" : ", ") + std::string(label) + *ref.Field(key);
    return One(text);
}

// A name the reference marks "<OUT OF SPEC>" is a code without a name: the empty entry of
// code 0 or, past the table, "Undetermined" (the raw tells which).
std::vector<std::string> OutOfSpec(const std::string& text, std::initializer_list<const char*> ours)
{
    // The result is a list of alternatives: the name itself when there is one, otherwise whatever
    // our record may show for a code without a name.
    if (text != "<OUT OF SPEC>")
        return {text};
    return std::vector<std::string>(ours.begin(), ours.end());
}

Accepted LocationAndStatus(const ReferenceStructure& ref)
{
    // Location and status vary separately, so every pairing is accepted. When both are out of
    // range that makes four texts.
    std::vector<std::string> texts;
    for (const std::string& location : OutOfSpec(*ref.Field("Location"), {"", "Undetermined"}))
        for (const std::string& status : OutOfSpec(*ref.Field("Status"), {"", "Undetermined"}))
            texts.push_back("Location: " + location + ", Status: " + status);
    return texts;
}

Accepted CoolingTypeAndStatus(const ReferenceStructure& ref)
{
    std::vector<std::string> texts;
    std::vector<std::string> types = OutOfSpec(*ref.Field("Type"), {""});
    if (*ref.Field("Type") == "<OUT OF SPEC>") {
        // The reference does not say which unnamed code it met, so each one from 0Ah to 1Fh is
        // accepted by number, next to the empty name of code 0. Codes 10h and 11h are left out
        // because they are not among the unnamed ones.
        for (unsigned code = 0x0A; code < 0x20; ++code) {
            char invalid[16];
            std::snprintf(invalid, sizeof invalid, "invalid (%02xh)", code);
            if (code != 0x10 && code != 0x11)
                types.push_back(invalid);
        }
    }
    // Here it is the other way round: the reference has a name for the code and our table does
    // not, so exactly one text is right.
    if (*ref.Field("Type") == "Passive Cooling")
        types = {"invalid (11h)"};
    for (const std::string& type : types)
        for (const std::string& status : OutOfSpec(*ref.Field("Status"), {"", "invalid (07h)"}))
            texts.push_back("Device Type: " + type + ", Status: " + status);
    return texts;
}

// A probe's reading: the reference scales the word (value = word / divisor in its unit);
// ours is the word in hexadecimal, 8000h "Unknown".
Expectation Reading(const std::string& key, double divisor)
{
    return Mapped(key, [divisor](const std::string& text) {
        // The second wording is the one used for cooling devices that report no speed.
        if (text == "Unknown" || text == "Unknown Or Non-rotating")
            return One("Unknown");
        // Multiplying by the divisor brings back the stored word, and rounding removes the error
        // of the decimal text: 1.500 V times 1000 is 1500, "05DCh".
        const long word = std::lround(std::stod(text) * divisor);
        // The mask keeps the sixteen bits of a negative reading: -5.0 degrees times 10 is -50,
        // shown as "FFCEh".
        return One(Hex(static_cast<unsigned long long>(word) & 0xFFFF, 4) + "h");
    });
}

// Of a probe of each kind: maximum, minimum, resolution, tolerance, accuracy and nominal
// value, with the divisors the reference's units need.
void ProbeRules(std::vector<FieldRule>& rules, unsigned type, double level, double resolution)
{
    const char kRule[] = "readings as the stored word in hexadecimal, 8000h \"Unknown\"";
    rules.push_back({type, "probeDescription", "value", String("Description"), kStringRule});
    rules.push_back({type, "probeLocationAndStatus", "value", LocationAndStatus,
                     "location and status in one text; a code without a name shows nothing or \"Undetermined\""});
    // Maximum, minimum, tolerance and nominal value share one scale. The resolution has a scale of
    // its own, because the reference prints it in a finer unit for voltages and currents, and the
    // accuracy is always in hundredths.
    rules.push_back({type, "probeMaximumValue", "value", Reading("Maximum Value", level), kRule});
    rules.push_back({type, "probeMinimumValue", "value", Reading("Minimum Value", level), kRule});
    rules.push_back({type, "probeResolution", "value", Reading("Resolution", resolution), kRule});
    rules.push_back({type, "probeTolerance", "value", Reading("Tolerance", level), kRule});
    rules.push_back({type, "probeAccuracy", "value", Reading("Accuracy", 100), kRule});
    rules.push_back({type, "oemSpecific", "value", HexOf("OEM-specific Information", 8), nullptr});
    rules.push_back({type, "probeNominalValue", "value", Reading("Nominal Value", level), kRule});
}

// The reference shows a handle only when it is not FFFFh.
Expectation HandleOrNone(const std::string& key)
{
    return [key](const ReferenceStructure& ref) -> Accepted {
        const std::string* text = ref.Field(key);
        // We show the handle in any case, so a line the reference leaves out is expected as
        // "FFFFh" and not as a missing property, as Mapped would have it.
        return text ? HandleText(*text) : One("FFFFh");
    };
}

// The reference halves the slave address (a 7-bit address); ours is the byte.
Accepted SlaveAddress(const std::string& text)
{
    // Halving lost the lowest bit, so both bytes that lead to the same address are accepted:
    // "0x10" allows "20h" and "21h".
    const unsigned address = static_cast<unsigned>(Number(text.substr(2), 16));
    return std::vector<std::string>{Hex(address << 1, 2) + "h", Hex((address << 1) | 1, 2) + "h"};
}

// "0x0000000000000CA2 (I/O)": the reference clears the I/O flag in bit 0 and puts the
// address's own low bit there; ours keeps the stored quad word.
Accepted BaseAddress(const std::string& text)
{
    // The low bit in the reference's text belongs to the address and has to go before the flag
    // takes its place. "0x0000000000000CA2 (I/O)" is expected as "0000000000000CA3h".
    const unsigned long long address = Number(text.substr(2, 16), 16) & ~1ull;
    const bool io = text.find("(I/O)") != std::string::npos;
    return One(Hex(address | (io ? 1 : 0), 16) + "h");
}

// The rows written out, with those made by rule (each probe kind, each descriptor).
std::vector<FieldRule> WithGeneratedRules(std::vector<FieldRule> rules)
{
    // Voltages in V and mV, temperatures in degrees C, currents in A and mA.
    ProbeRules(rules, 26, 1000, 10);
    // Temperatures are stored in tenths of a degree and their resolution in thousandths: 45.0
    // degrees is 450, "01C2h".
    ProbeRules(rules, 28, 10, 1000);
    ProbeRules(rules, 29, 1000, 10);
    LogDataFormatRules(rules);
    return rules;
}

const std::vector<FieldRule>& Rules()
{
    // Built once, on the first call, and then shared by all records. A property that our decoder
    // shows for a mapped type needs a row here, or CompareRecord reports it as having no rule.
    static const std::vector<FieldRule> kRules = WithGeneratedRules({
        // Processor information.
        {4, "socket", "value", String("Socket Designation"), kStringRule},
        {4, "family", "value",
         Worded("Family", {{"Xeon", "Intel(R) Xeon(R)"},
                           {"Core i7", "Intel(R) Core i7"},
                           {"Core i5", "Intel(R) Core i5"},
                           {"Core i3", "Intel(R) Core i3"},
                           {"Pentium 4", "Pentium(R) 4"},
                           {"Athlon", "AMD Athlon"},
                           {"Unknown", "Unknown"}}),
         "family names are the shortened standard names, makers' marks included"},
        {4, "manufacturer", "value", String("Manufacturer"), kStringRule},
        {4, "processorVersion", "value", String("Version"), kStringRule},
        {4, "cpuvoltage", "value", Worded("Voltage", {{"5.0 V", "5 V"}}), "a legacy 5 volt level is \"5 V\""},
        {4, "externalClock", "value", Same("External Clock"), nullptr},
        {4, "maximumSpeed", "value", Same("Max Speed"), nullptr},
        {4, "currentSpeed", "value", Same("Current Speed"), nullptr},
        {4, "socketPopulated", "value",
         Mapped("Status", [](const std::string& s) { return One(s.rfind("Populated", 0) == 0 ? "true" : "false"); }),
         "the populated bit alone, as true or false"},
        {4, "cpuidStdLv1eax", "value", Mapped("ID", [](const std::string& s) { return CpuidWord(s, 0); }),
         "the signature double word as eight digits"},
        {4, "cpuidStdLv1edx", "value", Mapped("ID", [](const std::string& s) { return CpuidWord(s, 4); }),
         "the feature double word as eight digits"},
        {4, "l1cache", "value", Mapped("L1 Cache Handle", CacheHandle), "no property for a missing cache"},
        {4, "l2cache", "value", Mapped("L2 Cache Handle", CacheHandle), "no property for a missing cache"},
        {4, "l3cache", "value", Mapped("L3 Cache Handle", CacheHandle), "no property for a missing cache"},
        {4, "cpuSerialNumber", "value", String("Serial Number"), kStringRule},
        {4, "cpuAssetTag", "value", String("Asset Tag"), kStringRule},
        {4, "cpuPartNumber", "value", String("Part Number"), kStringRule},
        {4, "cpuCoreCount", "value", Same("Core Count"), nullptr},
        {4, "cpuCoreEnabled", "value", Same("Core Enabled"), nullptr},
        {4, "cpuThreadCount", "value", Same("Thread Count"), nullptr},
        {4, "cpu64BitEnabled", "value",
         [](const ReferenceStructure& ref) -> Accepted {
             // Without the list the structure does not have the field, so we must show nothing; a
             // "No" would claim something the table does not say.
             if (!ref.Field("Characteristics"))
                 return kAbsent;
             return One(ref.ListHas("Characteristics", "64-bit capable") ? "Yes" : "No");
         },
         "the 64-bit capable bit alone, as Yes or No"},
        // Cache information.
        {7, "cpu2cachecrossreference", "value",
         [](const ReferenceStructure& ref) { return One(Hex(ref.handle, 0)); },
         "the structure's own handle, without leading zeros"},
        {7, "socketDesignation", "value", String("Socket Designation"), kStringRule},
        {7, "operationalMode", "value",
         Worded("Operational Mode", {{"Varies With Memory Address", "Varies with Memory Address"}}), nullptr},
        {7, "enableBit", "value", [](const ReferenceStructure& ref) { return One(ConfigurationPart(ref, 0)); },
         nullptr},
        {7, "location", "value", Worded("Location", {{"Reserved", "Other"}}), "the reserved location is \"Other\""},
        {7, "socketed", "value", [](const ReferenceStructure& ref) { return One(ConfigurationPart(ref, 1)); },
         nullptr},
        {7, "cacheLevel", "value",
         [](const ReferenceStructure& ref) { return One("L" + ConfigurationPart(ref, 2).substr(6)); },
         "the level as L and its number"},
        {7, "maxCacheSize", "value",
         Mapped("Maximum Size", [](const std::string& s) { return One(CacheSizeText(Kilobytes(s))); }),
         "sizes above 1000 KB in units of 1000 KB, below 2 units with one decimal"},
        {7, "installedCacheSize", "value",
         Mapped("Installed Size",
                [](const std::string& s) {
                    // Tested first, because CacheSizeText would make "0.0KB" of an empty cache.
                    return One(Kilobytes(s) ? CacheSizeText(Kilobytes(s)) : std::string("Not Installed"));
                }),
         "as the maximum size; a size of 0 is \"Not Installed\""},
        {7, "installedCacheSize", "raw",
         Mapped("Installed Size", [](const std::string& s) { return One(std::to_string(Kilobytes(s))); }), nullptr},
        {7, "supportedSRAM", "value",
         [](const ReferenceStructure& ref) -> Accepted {
             // No bit set leaves the text empty, which we show as "Not available".
             std::string joined;
             for (const std::string& name : ref.List("Supported SRAM Types"))
                 joined += (joined.empty() ? "" : " ") + name;
             return One(joined.empty() ? "Not available" : joined);
         },
         "the names of the set bits joined by blanks"},
        {7, "currentSRAM", "value", Same("Installed SRAM Type"), nullptr},
        {7, "cacheSpeed", "value",
         Mapped("Speed",
                [](const std::string& s) {
                    // Number stops at the unit, so "5 ns" is expected as "5 nanoseconds".
                    return One(s == "Unknown" ? s : std::to_string(Number(s)) + " nanoseconds");
                }),
         "the unit word is \"nanoseconds\""},
        {7, "errorCorrectionType", "value", Worded("Error Correction Type", {{"Multi-bit ECC", "Double-bit ECC"}}),
         "code 06h is named \"Double-bit ECC\""},
        {7, "sysCacheType", "value", Same("System Type"), nullptr},
        {7, "cacheAssociativity", "value", Mapped("Associativity", Associativity),
         "\"Set Associative\" wording; codes past 16-way show \"Undetermined\""},
        // Port connectors.
        {8, "internalReferenceDesignator", "value", String("Internal Reference Designator"), kStringRule},
        {8, "externalReferenceDesignator", "value", String("External Reference Designator"), kStringRule},
        {8, "portType", "value", Worded("Port Type", {{"Firewire (IEEE 1394)", "FireWire (IEEE 1394)"}}), nullptr},
        // System slots.
        {9, "slotDesignation", "value", String("Designation"), kStringRule},
        {9, "slotType", "value", Mapped("Type", [](const std::string& s) { return One(ParseSlotType(s).type); }),
         "PCI Express generations and widths worded as \"PCI Express Gen3 16x\""},
        {9, "slotLinkSpeed", "value", Mapped("Type", LinkSpeed), "the link speed of the PCI Express generation"},
        {9, "slotDataBusWidth", "value",
         Mapped("Type", [](const std::string& s) -> Accepted { return ParseSlotType(s).widths; }),
         "the reference shows no width for Other and Unknown"},
        {9, "CurrentUsage", "value", Same("Current Usage"), nullptr},
        {9, "SlotID", "value",
         [](const ReferenceStructure& ref) -> Accepted {
             // Where the reference omits the ID, nullopt leaves our value uncompared but still
             // asks for the property to be there.
             const std::string* id = ref.Field("ID");
             return id ? One(*id) : std::nullopt;
         },
         "the reference shows the slot ID only for slot types that define one"},
        {9, "PCIBus", "value", BusAddress(0), "no address when bus and device/function are all ones"},
        {9, "PCIDev", "value", BusAddress(1), "no address when bus and device/function are all ones"},
        {9, "PCIFun", "value", BusAddress(2), "no address when bus and device/function are all ones"},
        // Physical memory arrays.
        {16, "location", "value", Worded("Location", {{"System Board Or Motherboard", "System Board or motherboard"}}),
         nullptr},
        {16, "use", "value", Same("Use"), nullptr},
        {16, "memoryErrorCorrection", "value", Same("Error Correction Type"), nullptr},
        {16, "maxCapacity", "value",
         Mapped("Maximum Capacity", [](const std::string& s) { return Capacity(s, false); }),
         "whole divisions by 1024, the remainder dropped"},
        {16, "maxCapacity", "raw", Mapped("Maximum Capacity", [](const std::string& s) { return Capacity(s, true); }),
         "the capacity in kilobytes"},
        {16, "memoryErrorInfoHandle", "value", Mapped("Error Information Handle", HandleText), kHandleRule},
        {16, "numberOfMemoryDevices", "value", Same("Number Of Devices"), nullptr},
        // Memory devices.
        {17, "@arrayHandle", "", Mapped("Array Handle", HandleText), kHandleRule},
        {17, "memoryErrorInfoHandle", "value", Mapped("Error Information Handle", HandleText), kHandleRule},
        {17, "totalWidth", "value", Mapped("Total Width", [](const std::string& s) { return Width(s, false); }),
         "bits without the unit"},
        {17, "totalWidth", "raw", Mapped("Total Width", [](const std::string& s) { return Width(s, true); }),
         nullptr},
        {17, "dataWidth", "value", Mapped("Data Width", [](const std::string& s) { return Width(s, false); }),
         "bits without the unit"},
        {17, "dataWidth", "raw", Mapped("Data Width", [](const std::string& s) { return Width(s, true); }), nullptr},
        {17, "size", "value", Mapped("Size", [](const std::string& s) { return DeviceSize(s, false); }),
         "in the size word's own unit (Mbytes or Kilobytes)"},
        {17, "size", "raw", Mapped("Size", [](const std::string& s) { return DeviceSize(s, true); }),
         "the size word as four digits and h"},
        {17, "formFactor", "value", Same("Form Factor"), nullptr},
        {17, "deviceSet", "value", Mapped("Set", DeviceSet), "the set number, 0 for none"},
        {17, "deviceLocator", "value",
         Mapped("Locator", [](const std::string& s) { return One(RightTrimmed(s).empty() ? "Unknown" : RightTrimmed(s)); }),
         "an empty locator shows \"Unknown\""},
        {17, "bankLocator", "value",
         Mapped("Bank Locator",
                [](const std::string& s) { return One(RightTrimmed(s).empty() ? "Unknown" : RightTrimmed(s)); }),
         "an empty locator shows \"Unknown\""},
        {17, "memoryType", "value", Worded("Type", {{"LPDDR3", "Undetermined"}, {"LPDDR4", "Undetermined"}}),
         kBadIndexRule},
        {17, "typeDetail", "value", Mapped("Type Detail", TypeDetail), "the type-detail word in decimal"},
        {17, "speed", "value", Mapped("Speed", [](const std::string& s) { return Rate(s, "0 MHz", false); }),
         "speeds in MHz; 0 is \"0 MHz\""},
        {17, "speed", "raw", Mapped("Speed", [](const std::string& s) { return Rate(s, "", true); }), nullptr},
        {17, "manufacturer", "value", String("Manufacturer"), kStringRule},
        {17, "serialNumber", "value", String("Serial Number"), kStringRule},
        {17, "assetTagNumber", "value", String("Asset Tag"), kStringRule},
        {17, "partNumber", "value", String("Part Number"), kStringRule},
        {17, "attributes", "value", Attributes(false),
         "the attributes byte in hexadecimal, only in a structure longer than 20h; the reference shows its rank bits"},
        {17, "attributes", "raw", Attributes(true), "only in a structure longer than 20h"},
        {17, "extendedSize", "value", ExtendedSize, "only when the size word says the size is extended"},
        {17, "cfgMemClockSpeed", "value",
         Mapped("Configured Memory Speed", [](const std::string& s) { return Rate(s, "Unknown", false); }),
         "speeds in MHz"},
        {17, "cfgMemClockSpeed", "raw",
         Mapped("Configured Memory Speed", [](const std::string& s) { return Rate(s, "", true); }), nullptr},
        {17, "minimumVoltage", "value", Mapped("Minimum Voltage", [](const std::string& s) { return Millivolts(s, false); }),
         "voltages in mV"},
        {17, "minimumVoltage", "raw", Mapped("Minimum Voltage", [](const std::string& s) { return Millivolts(s, true); }),
         nullptr},
        {17, "maximumVoltage", "value", Mapped("Maximum Voltage", [](const std::string& s) { return Millivolts(s, false); }),
         "voltages in mV"},
        {17, "maximumVoltage", "raw", Mapped("Maximum Voltage", [](const std::string& s) { return Millivolts(s, true); }),
         nullptr},
        {17, "cfgVoltage", "value", Mapped("Configured Voltage", [](const std::string& s) { return Millivolts(s, false); }),
         "voltages in mV"},
        {17, "cfgVoltage", "raw", Mapped("Configured Voltage", [](const std::string& s) { return Millivolts(s, true); }),
         nullptr},
        // Memory array mapped addresses.
        {19, "StartAddr", "value", Mapped("Starting Address", StartKilobytes), "addresses in kilobytes"},
        {19, "EndAddr", "value", Mapped("Ending Address", EndKilobytes), "addresses in kilobytes"},
        {19, "MemArrayHandle", "value", Mapped("Physical Array Handle", HandleText), kHandleRule},
        {19, "PartitionWidth", "value", Worded("Partition Width", {{"Unknown", "0"}}), nullptr},
        {19, "extendedStartAddress", "value", [](const ReferenceStructure&) { return kAbsent; },
         "only when both short addresses are all ones"},
        {19, "extendedEndAddress", "value", [](const ReferenceStructure&) { return kAbsent; },
         "only when both short addresses are all ones"},
        {19, "memoryRange", "value",
         Mapped("Range Size", [](const std::string& s) { return RangeGigabytes(s, false); }),
         "the range in gigabytes with six decimals"},
        {19, "memoryRange", "raw", Mapped("Range Size", [](const std::string& s) { return RangeGigabytes(s, true); }),
         nullptr},
        // Memory device mapped addresses.
        {20, "StartAddr", "value", Mapped("Starting Address", StartKilobytes), "addresses in kilobytes"},
        {20, "EndAddr", "value", Mapped("Ending Address", EndKilobytes), "addresses in kilobytes"},
        {20, "MemDeviceHandle", "value", Mapped("Physical Device Handle", HandleText), kHandleRule},
        {20, "MemArrayHandle", "value", Mapped("Memory Array Mapped Address Handle", HandleText), kHandleRule},
        {20, "PartitionRowPosition", "value", Position("Partition Row Position", true), nullptr},
        {20, "InterleavePosition", "value", Position("Interleave Position", false),
         "a position of 0 is shown as 0; the reference leaves it out"},
        {20, "InterleaveDataDepth", "value", Position("Interleaved Data Depth", false),
         "a depth of 0 is shown as 0; the reference leaves it out"},
        // On-board devices: every device in order.
        {10, "deviceType*", "value", [](const ReferenceStructure& ref) { return OnBoardDevices(ref, false); },
         "status and type in one text; codes from 08h on are reported as invalid"},
        {10, "deviceDescription*", "value", [](const ReferenceStructure& ref) { return OnBoardDevices(ref, true); },
         kStringRule},
        // OEM strings: a record only for a structure of exactly one string.
        {11, "productID", "value", String("String 1"), kStringRule},
        // System configuration options.
        {12, "sysConfigOptionStrings*", "value", Numbered("Option", StringText), kStringRule},
        // BIOS language.
        {13, "installableLanguages", "value", Same("Installable Languages"), nullptr},
        {13, "currentLanguage", "value", String("Currently Installed Language"), kStringRule},
        // Group associations.
        {14, "associationGroupName", "value", String("Name"), kStringRule},
        {14, "associatedItemHandle*", "value",
         [](const ReferenceStructure& ref) -> Accepted {
             // An item starts with its handle, followed by a blank and the type's name. Only the
             // handle is taken; the type has a row of its own. HandleText always returns exactly
             // one value, so front() is there.
             std::vector<std::string> handles;
             for (const std::string& item : ref.List("Items"))
                 handles.push_back(HandleText(item.substr(0, item.find(' '))).value().front());
             return One(Joined(handles));
         },
         kHandleRule},
        {14, "associatedItemType*", "value", [](const ReferenceStructure&) -> Accepted { return std::nullopt; },
         "the reference names the item's structure type, not its code"},
        // System event log.
        {15, "logAreaLength", "value", HexOf("Area Length", 4), "lengths and offsets in hexadecimal"},
        {15, "logHdrStartOffset", "value", HexOf("Header Start Offset", 4), nullptr},
        {15, "logDataStartOffset", "value", HexOf("Data Start Offset", 4), nullptr},
        {15, "logAccessMethod", "value", Mapped("Access Method", LogAccessMethod), "the access method's code"},
        {15, "logStatus", "value", Mapped("Status", LogStatus), "the status byte: bit 0 valid, bit 1 full"},
        {15, "logChangeToken", "value", HexOf("Change Token", 8), nullptr},
        {15, "logAccessMethodAddr", "value", HexOf("Access Address", 8), nullptr},
        {15, "logHdrFormat", "value", Mapped("Header Format", LogHeaderFormat), "the header format's code"},
        {15, "logType*", "value", Numbered("Descriptor", LogType), "the log type names of our table"},
        // Memory errors, 32-bit layout.
        {18, "errorType", "value", Same("Type"), nullptr},
        {18, "errorGranularity", "value", Same("Granularity"), nullptr},
        {18, "errorOperation", "value", Same("Operation"), nullptr},
        {18, "vendorECCSyndrome", "value",
         Mapped("Vendor Syndrome",
                [](const std::string& s) { return One(s == "Unknown" ? s : Hex(Number(s.substr(2), 16), 16) + "h"); }),
         "the syndrome in sixteen digits"},
        {18, "memArrayErrAddress", "value",
         Mapped("Memory Array Address",
                [](const std::string& s) { return One(s == "Unknown" ? s : Hex(Number(s.substr(2), 16), 8)); }),
         "addresses without 0x"},
        {18, "devErrorAddress", "value",
         Mapped("Device Address",
                [](const std::string& s) { return One(s == "Unknown" ? s : Hex(Number(s.substr(2), 16), 8)); }),
         "addresses without 0x"},
        {18, "errorResolution", "value",
         Mapped("Resolution", [](const std::string& s) { return One(s == "Unknown" ? s : Hex(Number(s), 8) + "h"); }),
         "the resolution in hexadecimal"},
        // Built-in pointing devices.
        {21, "pointingDeviceType", "value", Same("Type"), nullptr},
        {21, "pointingDeviceInterfaceType", "value",
         Worded("Interface", {{"Bus Mouse DB-9", "Bus Mouse DB-9"}, {"Bus Mouse Micro DIN", "Bus Mouse micro-DIN"}}),
         nullptr},
        {21, "pointingDeviceButtons", "value", HexOf("Buttons", 4), "the button count in hexadecimal"},
        // Portable batteries (the SBDS forms of these tables).
        {22, "batteryLocation", "value", String("Location"), kStringRule},
        {22, "batteryManufacturer", "value", String("Manufacturer"), kStringRule},
        {22, "batteryMfgDate", "value", StringOrNone("Manufacture Date"),
         "the reference leaves string 0 out, which shows \"Not available\""},
        {22, "batterySerialNo", "value", StringOrNone("Serial Number"),
         "the reference leaves string 0 out, which shows \"Not available\""},
        {22, "batteryDevName", "value", String("Name"), kStringRule},
        {22, "deviceChemistry", "value",
         [](const ReferenceStructure& ref) -> Accepted {
             // We show the property in every case, so a missing line has to be turned into
             // "Unknown" instead of absence.
             const std::string* chemistry = ref.Field("Chemistry");
             return One(chemistry ? *chemistry : "Unknown");
         },
         "the reference leaves the chemistry out when it is Unknown and an SBDS chemistry is given"},
        {22, "designCapacity", "value",
         Mapped("Design Capacity", [](const std::string& s) { return One(Hex(Number(s), 4) + "h"); }),
         "the multiplied capacity in hexadecimal"},
        {22, "designVoltage", "value",
         Mapped("Design Voltage", [](const std::string& s) { return One(Hex(Number(s), 4) + "h"); }),
         "the voltage in hexadecimal"},
        {22, "sbdsVersion", "value", String("SBDS Version"), kStringRule},
        {22, "batteryDataMaxError", "value", Mapped("Maximum Error", MaximumError),
         "the byte in percent; the reference calls FFh \"Unknown\""},
        {22, "sbdsSerialNo", "value", Mapped("SBDS Serial Number", [](const std::string& s) {
             return One(Hex(Number(s, 16), 4) + "h");
         }),
         nullptr},
        {22, "sbdsMfgDate", "value", Mapped("SBDS Manufacture Date", SbdsDate), "the packed date word"},
        {22, "sbdsDevChemistry", "value", String("SBDS Chemistry"), kStringRule},
        {22, "designCapacityMultiplier", "value", [](const ReferenceStructure&) -> Accepted { return std::nullopt; },
         "the reference folds the multiplier into the capacity"},
        {22, "oemSpecific", "value", HexOf("OEM-specific Information", 8), nullptr},
        // Hardware security.
        {24, "hardwareSecuritySettings", "value", SecuritySettings, "the four statuses in one text, front panel first"},
        // Probes: voltages in V, temperatures in degrees C, currents in A.
        // (rows added by ProbeRules)
        // Cooling devices.
        {27, "tempProbeHandle", "value", HandleOrNone("Temperature Probe Handle"), kHandleRule},
        {27, "devTypeAndStatus", "value", CoolingTypeAndStatus,
         "type and status in one text; codes without a name are reported as invalid"},
        {27, "coolingUnitGroup", "value",
         Mapped("Cooling Unit Group",
                [](const std::string& s) { return One(Hex(s == "None" ? 0 : Number(s), 4) + "h"); }),
         "the group in hexadecimal"},
        {27, "oemSpecific", "value", HexOf("OEM-specific Information", 8), nullptr},
        {27, "coolingNominalSpeed", "value",
         Mapped("Nominal Speed",
                [](const std::string& s) {
                    // Speeds are stored as they are, without scaling, so unlike Reading no divisor
                    // is needed: 1500 gives "05DCh".
                    return One(s == "Unknown Or Non-rotating" ? "Unknown" : Hex(Number(s), 4) + "h");
                }),
         "the speed word in hexadecimal, 8000h \"Unknown\""},
        // System boot.
        {32, "BootStatus", "value", Worded("Status", {{"No errors detected", "No Error"}}), nullptr},
        // Management devices and their components.
        {34, "mgmtDeviceDescription", "value",
         [](const ReferenceStructure& ref) -> Accepted {
             const Accepted text = String("Description")(ref);
             // 10h less 0Bh is five bytes, which the reference puts in front of the description;
             // substr(5) takes them off. Structures of any other length are compared with the
             // whole text.
             return ref.length == 0x10 && text ? One(text->front().substr(5)) : text;
         },
         "the reference mends a length of 10h to 0Bh, so its description begins with the record's last five "
         "bytes; ours takes the length as it stands"},
        {34, "mgmtDeviceType", "value",
         Worded("Type", {{"LM75", "National Semiconductor LM75"},
                         {"LM78", "National Semiconductor LM78"},
                         {"LM79", "National Semiconductor LM79"},
                         {"LM80", "National Semiconductor LM80"},
                         {"LM81", "National Semiconductor LM81"},
                         {"ADM9240", "Analog Devices ADM9240"},
                         {"DS1780", "Dallas Semiconductor DS1780"},
                         {"MAX1617", "Maxim 1617"},
                         {"GL518SM", "Genesys GL518SM"},
                         {"W83781D", "Winbond W83781D"},
                         {"HT82H791", "Holtek HT82h791"}}),
         "device names with their makers"},
        {34, "mgmtDeviceAddress", "value", HexOf("Address", 8), nullptr},
        {34, "mgmtDeviceAddressType", "value", Same("Address Type"), nullptr},
        {35, "mgmtDevComponentDescription", "value", String("Description"), kStringRule},
        {35, "mgmtDeviceHandle", "value", HandleOrNone("Management Device Handle"), kHandleRule},
        {35, "mgmtDevComponentHandle", "value", HandleOrNone("Component Handle"), kHandleRule},
        {35, "mgmtDevThresholdHandle", "value", HandleOrNone("Threshold Handle"), kHandleRule},
        // IPMI device.
        {38, "InterfaceType", "value",
         Worded("Interface Type",
                {{"KCS (Keyboard Control Style)", "KCS: Keyboard Controller Style"},
                 {"SMIC (Server Management Interface Chip)", "SMIC: Server Management Interface Chip"},
                 {"BT (Block Transfer)", "BT: Block Transfer"},
                 {"SSIF (SMBus System Interface)", "SSIF: SMBus System Interface"}}),
         nullptr},
        {38, "IPMISpecRev", "value", Same("Specification Version"), nullptr},
        {38, "I2CSlaveAddr", "value", Mapped("I2C Slave Address", SlaveAddress), "the address byte as stored"},
        {38, "NVStorageDevAddr", "value",
         Mapped("NV Storage Device",
                [](const std::string& s) { return One(s == "Not Present" ? "Unavailable" : Hex(Number(s), 2) + "h"); }),
         "the address in hexadecimal"},
        {38, "BaseAddress", "value", Mapped("Base Address", BaseAddress), "the stored quad word, I/O flag included"},
        {38, "BaseAddressMapping", "value",
         Mapped("Base Address", [](const std::string& s) {
             // The same line feeds this row and the one above: the address goes there and the kind
             // of access here.
             return One(s.find("(I/O)") != std::string::npos ? "IO" : "Memory");
         }),
         nullptr},
        {38, "RegisterSpacing", "value", Same("Register Spacing"), nullptr},
        {38, "IntrPolarity", "value", Same("Interrupt Polarity"), nullptr},
        {38, "IntrTrigMode", "value", Same("Interrupt Trigger Mode"), nullptr},
        {38, "IntNumber", "value",
         [](const ReferenceStructure& ref) -> Accepted {
             // The reference prints no line for interrupt 0, and we name that case, so the
             // property is expected even then.
             const std::string* number = ref.Field("Interrupt Number");
             return One(number ? *number : "Unspecified");
         },
         "interrupt 0 is \"Unspecified\""},
        // System power supplies.
        {39, "PowerUnitGroup", "value", Same("Power Unit Group"), nullptr},
        {39, "Location", "value", String("Location"), kStringRule},
        {39, "DeviceName", "value", String("Name"), kStringRule},
        {39, "Manufacturer", "value", String("Manufacturer"), kStringRule},
        {39, "SerialNumber", "value", String("Serial Number"), kStringRule},
        {39, "AssetTagNumber", "value", String("Asset Tag"), kStringRule},
        {39, "ModelPartNumber", "value", String("Model Part Number"), kStringRule},
        {39, "RevisionLevel", "value", String("Revision"), kStringRule},
    });
    return kRules;
}

// A property the record repeats: "name*" is all its values in order, joined; "name#k" is
// its k-th occurrence (from 0).
std::string PropertyName(const FieldRule& rule)
{
    const std::string name = rule.property;
    // The bare name is what the record and the set of ruled names use: "logType*" gives "logType"
    // and "logDataFormatType#3" gives "logDataFormatType". A name without a mark is kept whole.
    return name.substr(0, name.find_first_of("*#"));
}

std::string Shown(const XmlObject& record, const FieldRule& rule, bool& present)
{
    // Attributes of the record come first, because the lookups below deal with property elements
    // only.
    if (rule.property[0] == '@') {
        present = record.FindAttribute(rule.property + 1) != nullptr;
        return present ? record.GetAttribute(rule.property + 1) : "";
    }
    const std::string name = PropertyName(rule);
    const std::vector<const XmlObject*> found = Properties(record, name);
    present = !found.empty();
    // The character right after the bare name is the star, the number sign or the terminating
    // zero, so it tells the form of the rule.
    if (rule.property[name.size()] == '*')
        return Joined(PropertyValues(record, name, rule.attribute));
    if (rule.property[name.size()] == '#') {
        const std::size_t k = std::stoul(rule.property + name.size() + 1);
        // Narrows the answer from any occurrence to this one: with three descriptors "#2" is
        // present and "#3" is not.
        present = k < found.size();
        return present ? found[k]->GetAttribute(rule.attribute) : "";
    }
    // A property meant to occur once but found several times yields a text that no rule accepts,
    // so the repetition shows up as a failure. With none found the text is the same, but present
    // is already false.
    return found.size() == 1 ? found[0]->GetAttribute(rule.attribute) : "<several>";
}

// One tally runs through all the tables, so its counts tell at the end whether each mapped type
// was met at all.
struct Tally {
    std::map<unsigned, int> structures;
    // Counts only fields for which the reference gives a value, so it can be smaller than the
    // number of comparisons made.
    std::map<unsigned, int> fieldsOfType;
    // Also counts the checks that a property is absent.
    int fields = 0;
    int notShownByReference = 0;
};

// Compares one record with its reference section by every rule of its type; every
// property of the record must be covered by a rule.
void CompareRecord(const XmlObject& record, const ReferenceStructure& ref, const std::string& what, Tally& tally)
{
    // Collected while the rules are applied and used at the end for the opposite question, whether
    // the record shows something no rule speaks of.
    std::set<std::string> ruled;
    for (const FieldRule& rule : Rules()) {
        if (rule.type != ref.type)
            continue;
        ruled.insert(PropertyName(rule));
        // Worked out from the reference alone, before our record is looked at.
        const Accepted accepted = rule.expected(ref);
        bool present = false;
        const std::string shown = Shown(record, rule, present);
        const std::string field = what + " " + rule.property + "/" + rule.attribute + (rule.rule ? " (rule: " : "") +
                                  (rule.rule ? rule.rule : "") + (rule.rule ? ")" : "");
        if (!accepted) {
            ++tally.notShownByReference;
            // The value cannot be compared, but the property must exist and the row must give its
            // reason. A row returning nullopt without one fails here.
            EXPECT_TRUE(present && rule.rule) << field;
            continue;
        }
        ++tally.fields;
        if (!accepted->empty())
            ++tally.fieldsOfType[ref.type];
        if (accepted->empty()) {
            // The step ends here for an empty list, since the message further down takes its first
            // element.
            EXPECT_FALSE(present) << field << " shows " << shown;
            continue;
        }
        EXPECT_TRUE(present) << field << " missing";
        // Any of the accepted values will do; the message names the first one only, even where
        // there are more.
        EXPECT_NE(std::find(accepted->begin(), accepted->end(), shown), accepted->end())
            << field << ": ours " << shown << ", reference gives " << accepted->front();
    }
    // The other direction: a property added to the decoder fails here until it gets a rule, so
    // nothing is shown unchecked.
    for (const std::string& name : PropertyNames(record))
        EXPECT_TRUE(ruled.count(name)) << what << " property " << name << " has no rule";
    ++tally.structures[ref.type];
}

// The standard types that have no decoder and so are dumped raw.
const std::set<unsigned> kStandardWithoutDecoder = [] {
    // Types 36, 37 and 40 to 127. Types from 128 on belong to the vendors and are let through by
    // the check itself. Giving one of these types a decoder does not break the test; it only makes
    // the entry needless.
    std::set<unsigned> types = {36, 37};
    for (unsigned type = 40; type < 128; ++type)
        types.insert(type);
    return types;
}();

XmlObject DecodeImage(const std::vector<uint8_t>& image)
{
    XmlObject root;
    root.SetName("structure");
    const std::optional<SmbiosEntryPoint> ep = ParseSmbiosEntryPoint(image);
    EXPECT_TRUE(ep.has_value());
    // The table address is used as an offset into the image, so one past its end would make the
    // subspan below invalid. The bare root returned here has no records, and the count check in
    // the test then stops the run.
    if (!ep || ep->tableAddress > image.size())
        return root;
    PrintSmbiosEntryPoint(*ep, root);
    // The table goes in as a view of the image from its address to the end, without a copy, so the
    // image has to live until the printing is done.
    PrintSmbiosStructTable(*ep, std::span<const uint8_t>(image).subspan(ep->tableAddress), root);
    return root;
}

TEST(DmidecodeAgreement, EveryFieldOfEveryStructureOfTheMappedTypes)
{
    // Taken from the rules themselves, so a new row for a further type brings that type into the
    // comparison without any change here.
    std::set<unsigned> mapped;
    for (const FieldRule& rule : Rules())
        mapped.insert(rule.type);
    Tally tally;
    for (const std::string& name : RealTableNames()) {
        const std::string base = TestDataDir() + "/" + name;
        const std::vector<ReferenceStructure> reference = ReadReference(base + ".dmidecode.txt");
        const XmlObject root = DecodeImage(ReadFile(base + ".bin"));
        const std::vector<const XmlObject*> records = Records(root);
        // The reference lists every structure, but not each one leads to a record of ours. Only
        // those that do are kept, in order, so that the two lists can be paired by index.
        const std::vector<const ReferenceStructure*> recorded =
            RecordedStructures(reference, GetSmbiosVersion().major, GetSmbiosVersion().minor);
        // Must stop the test: with different lengths the pairing by index would compare unrelated
        // structures or run past the end.
        ASSERT_EQ(records.size(), recorded.size()) << name;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const ReferenceStructure& ref = *recorded[i];
            const std::string what = name + " handle " + records[i]->GetAttribute("refnum");
            // A second guard for the pairing; once the types differ, every later pair would be
            // shifted as well.
            ASSERT_EQ(records[i]->GetAttribute("type"), std::to_string(ref.type)) << what;
            // A raw dump is recognised by its name prefix. Type 38 is left out of this check
            // although it has rules, so its fields are checked by CompareRecord alone.
            const bool dumped = records[i]->GetAttribute("name").rfind("SMBSTRUCT", 0) == 0 && ref.type != 38;
            // Raw dumps are right for vendor types and for the standard types in the set above.
            // For any other type one means that the decoder was not reached.
            EXPECT_FALSE(dumped && ref.type < 128 && kStandardWithoutDecoder.count(ref.type) == 0)
                << what << " is dumped raw";
            // Records of other types go no further than the checks on pairing and raw dumps.
            if (mapped.count(ref.type))
                CompareRecord(*records[i], ref, what, tally);
        }
    }
    // Every mapped type occurs in the tables, so no rule goes untried.
    for (unsigned type : mapped)
        EXPECT_GT(tally.structures[type], 0) << "type " << type;
    int structures = 0;
    for (const auto& [type, count] : tally.structures)
        structures += count;
    std::cout << "compared " << structures << " structures, " << tally.fields << " fields; "
              << tally.notShownByReference << " fields the reference does not show\n";
    // The count is looked up in another map than the one being walked, so the entry that [] may
    // add there does not disturb the loop.
    for (const auto& [type, count] : tally.structures)
        std::cout << "type " << type << ": " << count << " structures, " << tally.fieldsOfType[type]
                  << " fields shown by both\n";
}

}  // namespace
