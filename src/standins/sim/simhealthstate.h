#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "standins/linux/hardwareaccess.h"
#include "standins/sim/simeventlog.h"

// What a simulated health driver answers, as its description gives it.
struct SimHealthDriver {
    // A data-table reply is chosen by the data type and the low bytes of the request's
    // index and sub-index; kAny matches every selector.
    static constexpr int kAny = -1;
    struct TableKey {
        uint16_t type = 0;
        int index = kAny, subIndex = kAny;
        auto operator<=>(const TableKey&) const = default;
    };

    bool present = false;
    uint16_t major = 0, minor = 0, build = 0;
    std::map<PciAddress, uint8_t> slots;  // slot number per function (domain 0)
    // Successive replies per key; the last one stays.
    std::map<TableKey, std::deque<std::vector<uint8_t>>> tables;
    // Data type 1504: value per address (second selector << 16 | first selector).
    std::map<uint32_t, uint8_t> ledSpd;
    std::vector<uint8_t> sdrInfo;
    std::vector<uint8_t> sdrExtension;
    // The limit the threshold request answers with, instead of echoing the one asked.
    int thresholdLimit = kAny;
    SimEventLog eventLog;
    // ROM environment variables by name: the firmware's, which the baseboard management
    // controller reads too.
    struct RomVariable {
        std::vector<uint8_t> value;
        bool readOnly = false;
    };
    using RomVariables = std::map<std::string, RomVariable>;
    RomVariables romVariables;
};

struct DescriptionLine;
// Reads one line of a description's health-driver block into `health`; fails on a line
// it does not know.
void ReadHealthStatement(SimHealthDriver& health, const DescriptionLine& line);
// Reads a line `rom-variable NAME [read-only] [text "TEXT" | bytes BYTE...]` into
// `variables`, replacing a variable of that name.
void ReadRomVariableStatement(SimHealthDriver::RomVariables& variables, const DescriptionLine& line);
