#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/packedblock.h"
#include "interfaces/quorvelentrypoints.h"
#include "standins/sim/simdevicemodel.h"

// The factory test cards of a simulated machine as one device model. The driver
// library's stand-in reaches them as the device kQuorvelDevice, one control request per
// library call (the wire below). A card's memory sits at its BAR1 in the machine's
// physical memory, so the component's own physical reads see what a cycle wrote.

inline constexpr const char* kQuorvelDevice = "/dev/quorvel";

namespace quorvelwire {
enum : std::uint32_t {
    kCount = 1,
    kOpen = 2,
    kConfig = 3,
    kBus = 4,
    kSlot = 5,
    kBars = 6,
    kCycle = 7,
    kClose = 8,
    kCloseAll = 9,
};
// Input of every request but count and close-all: the card; a cycle's descriptor and
// pattern bytes follow it.
using CardBlock = PackedBlock<4>;
using Card = PackedField<std::uint32_t, 0>;
// Output of every request: the call's result; the configuration block, the BARs or the
// target bytes follow it.
using ResultBlock = PackedBlock<4>;
using Result = PackedField<std::int32_t, 0>;
}  // namespace quorvelwire

class TestCardModel : public SimDeviceModel {
public:
    static constexpr std::uint32_t kCardMemory = 0x1000;

    struct Card {
        std::uint32_t bus = 0, slot = 0, transferSize = 0, bar1 = 0;
        bool refusesOpen = false, refusesConfig = false, memoryUnwritten = false;
        std::optional<std::uint32_t> corruptByte;
        std::uint32_t corruptCycle = 0;  // the one cycle (from 1 after an open) corrupted; 0: all
        bool open = false;
        std::uint32_t cycles = 0, cyclesSinceOpen = 0;
        std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(kCardMemory, 0);
    };

    void ParseLine(const DescriptionLine& line) override;
    void Finish(const DescriptionLine& blockStart) override;
    bool MemoryRead(SimMachine&, std::uint64_t address, std::uint8_t* out, std::uint32_t length,
                    std::uint32_t& error) override;
    bool MemoryWrite(SimMachine&, std::uint64_t address, const std::uint8_t* in, std::uint32_t length,
                     std::uint32_t& error) override;
    std::unique_ptr<DeviceChannel> Open(SimMachine& machine, const std::string& name) override;

    // One library call, under the machine's lock; 0 or an errno value.
    std::uint32_t Call(SimMachine& machine, std::uint32_t code, const std::uint8_t* input, std::uint32_t inputSize,
                       std::uint8_t* output, std::uint32_t outputSize, std::uint32_t& returned);

    // For tests: the cards as the library calls left them.
    const std::vector<Card>& Cards() const { return cards_; }

private:
    Card* CardAt(std::uint64_t address, std::uint32_t length);
    // The card memory [address, address + length) when it lies inside one card's; claimed
    // when it touches one at all (error EFAULT when it reaches past it).
    std::uint8_t* CardMemory(std::uint64_t address, std::uint32_t length, bool& claimed, std::uint32_t& error);
    std::int32_t RunCycle(SimMachine& machine, Card& card, std::uint32_t index, const std::uint8_t* data,
                          std::uint32_t size, std::uint8_t* target);

    std::vector<Card> cards_;
};
