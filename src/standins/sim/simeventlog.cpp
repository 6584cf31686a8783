/*
 * Parses the event-log lines of a machine description into a map of entries by id, and answers
 * append, read, clear and rewrite calls from that same map. Entries pass between the parsed struct
 * and the fixed-size block of a call through EntryBlock and ReadEntry. A call is checked against
 * the known functions, then against the failures the description set, and only then touches the
 * entries. Nothing here locks, so the caller has to serialize access to a log.
 */
#include "standins/sim/simeventlog.h"

#include <algorithm>
#include <cstring>

#include "interfaces/healthrequests.h"
#include "standins/sim/descriptionline.h"
#include "standins/sim/machinetrace.h"

namespace {

using Call = HealthEventLogCall;
using Entry = HealthEventEntry;
// These names are also the keys of the failures map and the words compared in AnswerEventLogCall,
// so a change here has to be made there and in the 'fail' statement too.
const std::map<std::uint32_t, std::string> kFunctions = {
    {Call::kAppend, "append"}, {Call::kRead, "read"}, {Call::kClear, "clear"}, {Call::kRewrite, "rewrite"}};

// YYYY-MM-DD/HH:MM as the six time-stamp bytes.
std::array<std::uint8_t, 6> Time(const DescriptionLine& line, std::size_t i)
{
    const std::string& w = line.words.at(i);
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char end = 0;
    // The trailing %c catches leftover characters: 2021-03-04/05:06 converts five values, while
    // 2021-03-04/05:06x converts six and is refused.
    if (std::sscanf(w.c_str(), "%4u-%2u-%2u/%2u:%2u%c", &year, &month, &day, &hour, &minute, &end) != 5 || month > 12 ||
        day > 31 || hour > 23 || minute > 59)
        line.Fail(QuoteWord(w) + " is not a time YYYY-MM-DD/HH:MM");
    // The year is split into century and remainder, in plain binary: 2021 becomes 20 and 21.
    return {static_cast<std::uint8_t>(year / 100), static_cast<std::uint8_t>(year % 100),
            static_cast<std::uint8_t>(month),      static_cast<std::uint8_t>(day),
            static_cast<std::uint8_t>(hour),       static_cast<std::uint8_t>(minute)};
}

void EntryStatement(SimEventLog& log, const DescriptionLine& line)
{
    if (line.words.size() < 5)
        line.Fail("'entry' takes an id, a class, a code and a severity");
    SimEventEntry e;
    e.id = static_cast<std::uint32_t>(line.Number(1, UINT32_MAX));
    e.classNumber = static_cast<std::uint16_t>(line.Number(2, 0xFFFF));
    e.code = static_cast<std::uint16_t>(line.Number(3, 0xFFFF));
    e.severity = static_cast<std::uint8_t>(line.Number(4, 0xFF));
    // Options with a value step i over it; 'bytes' takes the rest of the line, so it has to come
    // last.
    for (std::size_t i = 5; i < line.words.size(); ++i) {
        const std::string& option = line.words[i];
        if (option == "bytes") {
            e.data = line.HexBytes(i + 1);
            break;
        }
        if (i + 1 >= line.words.size())
            line.Fail(QuoteWord(option) + " takes a value");
        if (option == "count")
            e.count = static_cast<std::uint32_t>(line.Number(++i, UINT32_MAX));
        else if (option == "first")
            e.first = Time(line, ++i);
        else if (option == "last")
            e.last = Time(line, ++i);
        else if (option == "length")
            e.length = static_cast<int>(line.Number(++i, 0xFFFF));
        else if (option == "text") {
            const std::string& text = line.words[++i];
            e.data.assign(text.begin(), text.end());
            // The ending zero is part of the data and so counts in the derived length: a text of 3
            // characters holds 4 bytes.
            e.data.push_back(0);
        } else {
            line.Fail("unknown entry option " + QuoteWord(option));
        }
    }
    // EntryBlock copies the data into an area of kFieldRoom bytes without a check of its own, so
    // this limit keeps that copy inside the block.
    if (e.data.size() > Entry::kFieldRoom)
        line.Fail("the entry's data holds at most 228 bytes");
    if (log.entries.count(e.id) != 0)
        line.Fail("entry " + std::to_string(e.id) + " given twice");
    log.entries[e.id] = std::move(e);
}

std::uint16_t LengthOf(const SimEventEntry& e)
{
    // A length given explicitly wins even when it disagrees with the data held; a negative one
    // means it is derived from the data.
    return static_cast<std::uint16_t>(e.length >= 0 ? e.length : static_cast<int>(Entry::kFields + e.data.size()));
}

Entry EntryBlock(const SimEventEntry& e)
{
    Entry d;
    d.Set<Entry::Length>(LengthOf(e));
    d.Set<Entry::Id>(e.id);
    d.Set<Entry::Severity>(e.severity);
    d.Set<Entry::Class>(e.classNumber);
    d.Set<Entry::Code>(e.code);
    std::copy(e.first.begin(), e.first.end(), d.Area<Entry::kFirstTime, Entry::kTimeSize>());
    std::copy(e.last.begin(), e.last.end(), d.Area<Entry::kLastTime, Entry::kTimeSize>());
    d.Set<Entry::Count>(e.count);
    std::copy(e.data.begin(), e.data.end(), d.Area<Entry::kFields, Entry::kFieldRoom>());
    return d;
}

void WriteEntry(const SimEventEntry& e, Call& answer)
{
    std::memcpy(answer.Data(), EntryBlock(e).data(), Entry::kSize);
}

// An entry from the caller's bytes; the text or fields up to the length asked.
SimEventEntry ReadEntry(const Call& call, std::uint32_t id)
{
    Entry d;
    std::memcpy(d.data(), call.Data(), Entry::kSize);
    SimEventEntry e;
    e.id = id;
    e.length = d.Get<Entry::Length>();
    e.severity = d.Get<Entry::Severity>();
    e.classNumber = d.Get<Entry::Class>();
    e.code = d.Get<Entry::Code>();
    const std::uint8_t* first = d.Area<Entry::kFirstTime, Entry::kTimeSize>();
    const std::uint8_t* last = d.Area<Entry::kLastTime, Entry::kTimeSize>();
    std::copy(first, first + Entry::kTimeSize, e.first.begin());
    std::copy(last, last + Entry::kTimeSize, e.last.begin());
    e.count = d.Get<Entry::Count>();
    // The length is kept as the caller gave it, but the data taken is clamped: a length below
    // kFields gives no data, and one above kSize gives no more than the block holds.
    std::size_t size =
        std::clamp<std::size_t>(static_cast<std::size_t>(e.length), Entry::kFields, Entry::kSize) - Entry::kFields;
    const std::uint8_t* fields = d.Area<Entry::kFields, Entry::kFieldRoom>();
    e.data.assign(fields, fields + size);
    return e;
}

}  // namespace

void ReadEventLogStatement(SimEventLog& log, const DescriptionLine& line)
{
    const std::string& key = line.words[0];
    if (key == "entry") {
        EntryStatement(log, line);
    } else if (key == "capacity") {
        line.ExpectWords(2, 2);
        // Zero is accepted and makes each append answer "full". Entries given by the description
        // itself are not counted against the capacity when they are read.
        log.capacity = static_cast<std::size_t>(line.Number(1, 100000));
    } else if (key == "fail") {
        line.ExpectWords(3, 3);
        const std::string& operation = line.words[1];
        if (operation != "append" && operation != "read" && operation != "clear" && operation != "rewrite")
            line.Fail("'fail' names append, read, clear or rewrite");
        log.failures[operation] = static_cast<std::uint8_t>(line.Number(2, 0xFF));
    } else {
        line.Fail("unknown key " + QuoteWord(key) + " in an event-log block");
    }
}

std::string AnswerEventLogCall(SimEventLog& log, const HealthEventLogCall& call, HealthEventLogCall& answer)
{
    auto function = kFunctions.find(call.Get<Call::Function>());
    std::string what = "health-event-log " + (function != kFunctions.end() ? function->second : std::string("unknown"));
    std::uint32_t argument = call.Get<Call::Argument>();
    // Calls that write no entry into the answer, such as a clear, a rewrite or a failed read, hand
    // the caller's own data back.
    std::memcpy(answer.Data(), call.Data(), Call::kDataSize);
    // A failure sets only the status and leaves Result at the zero the answer came with; success
    // sets Result to 1 at the end.
    auto fail = [&](std::uint8_t status, const std::string& why) {
        answer.Set<Call::Status>(status);
        return what + " " + MachineTrace::Hex(argument) + " " + why;
    };
    if (function == kFunctions.end())
        return fail(Call::kFailed, "refused");
    // A failure set by the description comes before the operation, so a failing append or clear
    // leaves the entries as they were.
    if (auto failure = log.failures.find(function->second); failure != log.failures.end())
        return fail(failure->second, "error " + MachineTrace::Hex(failure->second));
    const std::string& op = function->second;
    if (op == "read") {
        // A caller can walk the log across gaps: with ids 3 and 7 held, asking for 4 answers 7,
        // and asking for 8 fails.
        auto at = log.entries.lower_bound(argument);
        if (at == log.entries.end())
            return fail(Call::kFailed, "no entry");
        WriteEntry(at->second, answer);
        what += " " + MachineTrace::Hex(argument) + " = id " + MachineTrace::Hex(at->first) + " length " +
                std::to_string(LengthOf(at->second));
    } else if (op == "append") {
        if (log.entries.size() >= log.capacity)
            return fail(Call::kFailed, "full");
        // Gaps are not filled: with ids 3 and 7 held the new entry is 8, and after a clear
        // numbering starts at 1 again.
        std::uint32_t id = log.entries.empty() ? 1 : log.entries.rbegin()->first + 1;
        log.entries[id] = ReadEntry(call, id);
        // The stored entry is written back so that the caller learns the id it was given.
        WriteEntry(log.entries[id], answer);
        const SimEventEntry& e = log.entries[id];
        what += " = id " + MachineTrace::Hex(id) + " class " + std::to_string(e.classNumber) + " code " +
                std::to_string(e.code) + " severity " + std::to_string(e.severity) + " length " +
                std::to_string(LengthOf(e));
    } else if (op == "rewrite") {
        auto at = log.entries.find(argument);
        if (at == log.entries.end())
            return fail(Call::kFailed, "no entry");
        // The entry keeps the id in the argument; an id inside the caller's block is ignored.
        at->second = ReadEntry(call, argument);
        what += " " + MachineTrace::Hex(argument) + " severity " + std::to_string(at->second.severity) + " count " +
                std::to_string(at->second.count);
    } else {
        log.entries.clear();
    }
    answer.Set<Call::Result>(1);
    return what;
}
