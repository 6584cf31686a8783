// The health-driver block of a machine description (docs/machine-format.md).
#include <string>

#include "standins/sim/descriptionline.h"
#include "standins/sim/lspcidump.h"
#include "standins/sim/simhealthstate.h"

namespace {

// Bounds ROM variable values as well as replies; the variable's error text spells the number out
// and has to follow a change here.
constexpr std::size_t kMaxReply = 1024;

// A selector word: a byte, or "*" for any.
int Selector(const DescriptionLine& line, std::size_t i)
{
    // TableReplies in the driver tries the exact key before keys holding kAny, so a line with "*"
    // serves as the fallback for more specific ones.
    return line.words.at(i) == "*" ? SimHealthDriver::kAny : static_cast<int>(line.Number(i, 0xFF));
}

std::vector<uint8_t> ReplyBytes(const DescriptionLine& line, std::size_t first)
{
    // A line without bytes is refused here; the driver takes an empty SDR reply to mean that none
    // was set.
    if (line.words.size() <= first)
        line.Fail(QuoteWord(line.words[0]) + " needs at least one byte");
    std::vector<uint8_t> bytes = line.HexBytes(first);
    if (bytes.size() > kMaxReply)
        line.Fail("a reply holds at most " + std::to_string(kMaxReply) + " bytes");
    return bytes;
}

void Table(SimHealthDriver& health, const DescriptionLine& line)
{
    if (line.words.size() < 5)
        line.Fail("'table' takes a data type, an index, a sub-index and the reply bytes");
    SimHealthDriver::TableKey key{static_cast<uint16_t>(line.Number(1, 0xFFFF)), Selector(line, 2), Selector(line, 3)};
    // Lines with the same key queue their replies in order; the driver answers them one after
    // another and then repeats the last.
    health.tables[key].push_back(ReplyBytes(line, 4));
}

}  // namespace

void ReadRomVariableStatement(SimHealthDriver::RomVariables& variables, const DescriptionLine& line)
{
    if (line.words.size() < 2)
        line.Fail("'rom-variable' takes a name");
    const std::string& name = line.words[1];
    if (name.empty() || name.size() > 15)
        line.Fail("a variable name has 1 to 15 characters");
    // Starting from a fresh variable makes a second line for the same name replace the value and
    // the read-only flag together.
    SimHealthDriver::RomVariable variable;
    for (std::size_t i = 2; i < line.words.size(); ++i) {
        if (line.words[i] == "read-only") {
            // A 'text' with no word after it fails this test and ends in the unknown-option error.
            // Unlike an event-log text, the value gets no ending zero.
            variable.readOnly = true;
        } else if (line.words[i] == "text" && i + 1 < line.words.size()) {
            const std::string& text = line.words[++i];
            variable.value.assign(text.begin(), text.end());
        } else if (line.words[i] == "bytes") {
            // The bytes run to the end of the line, so 'read-only' has to stand before them.
            variable.value = line.HexBytes(i + 1);
            break;
        } else {
            line.Fail("unknown rom-variable option " + QuoteWord(line.words[i]));
        }
    }
    if (variable.value.size() > kMaxReply)
        line.Fail("a variable holds at most 1024 bytes");
    variables[name] = std::move(variable);
}

void ReadHealthStatement(SimHealthDriver& health, const DescriptionLine& line)
{
    const std::string& key = line.words[0];
    if (key == "version") {
        line.ExpectWords(4, 4);
        health.major = static_cast<uint16_t>(line.Number(1, 0xFFFF));
        health.minor = static_cast<uint16_t>(line.Number(2, 0xFFFF));
        health.build = static_cast<uint16_t>(line.Number(3, 0xFFFF));
    } else if (key == "slot") {
        line.ExpectWords(3, 3);
        const PciAddress at = line.Address(1);
        // The driver looks slots up with domain 0 fixed, so an address in another domain could
        // never be found.
        if (at.domain != 0)
            line.Fail("the health driver sees PCI domain 0 only");
        health.slots[at] = static_cast<uint8_t>(line.Number(2, 0xFF));
    } else if (key == "table") {
        Table(health, line);
    } else if (key == "led-spd") {
        line.ExpectWords(3, 3);
        // The key is packed as LedSpd builds it, with the second selector above the low 16 bits:
        // first 0x0010 and second 0x02 make 0x020010.
        health.ledSpd[static_cast<uint32_t>(line.Number(1, 0xFFFFFF))] = static_cast<uint8_t>(line.Number(2, 0xFF));
    } else if (key == "sdr-info") {
        health.sdrInfo = ReplyBytes(line, 1);
    } else if (key == "sdr-extension") {
        health.sdrExtension = ReplyBytes(line, 1);
    } else if (key == "rom-variable") {
        ReadRomVariableStatement(health.romVariables, line);
    } else if (key == "threshold-limit") {
        line.ExpectWords(2, 2);
        // While this field holds kAny the driver echoes the caller's limit; a number here is
        // answered in its place.
        health.thresholdLimit = static_cast<int>(line.Number(1, 0xFF));
    } else {
        line.Fail("unknown key " + QuoteWord(key) + " in a health-driver block");
    }
}
