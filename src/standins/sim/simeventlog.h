#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "interfaces/healthrequests.h"

struct DescriptionLine;

// The event log of a simulated health driver. Entries are kept by id; a read answers
// the first entry at or after the id asked, an append takes the id after the highest.
struct SimEventEntry {
    std::uint32_t id = 0;
    std::uint16_t classNumber = 0, code = 0;
    std::uint8_t severity = 0;
    std::uint32_t count = 1;
    std::array<std::uint8_t, 6> first{}, last{};
    std::vector<std::uint8_t> data;  // the bytes from offset 40 of the entry block on
    int length = -1;                 // the entry's length; -1: 28 + the data's length
};

struct SimEventLog {
    std::map<std::uint32_t, SimEventEntry> entries;
    std::size_t capacity = 256;  // entries an append may fill
    // Operation ("append", "read", "clear", "rewrite") -> the driver's error byte.
    std::map<std::string, std::uint8_t> failures;
};

// One line of a description's event-log block.
void ReadEventLogStatement(SimEventLog& log, const DescriptionLine& line);

// Carries out one event-log call into its answer (zero-filled); the journal line is returned.
std::string AnswerEventLogCall(SimEventLog& log, const HealthEventLogCall& call, HealthEventLogCall& answer);
