// The factory test cards of a simulated machine (see testcard.h and
// docs/machine-format.md for the block's lines).
#include "standins/sim/models/testcard.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "interfaces/quorvelentrypoints.h"
#include "standins/sim/descriptionline.h"
#include "standins/sim/modelchannel.h"
#include "standins/sim/simmachine.h"

namespace {

using namespace quorvelwire;

constexpr std::uint64_t kLimit32 = 0xFFFFFFFF;

void ParseCardFaults(const DescriptionLine& line, TestCardModel::Card& card)
{
    // Faults start at word 5, after the key and its four numbers. "corrupt 12 at-cycle 3" inverts
    // target byte 12 in the third cycle after an open.
    for (std::size_t i = 5; i < line.words.size(); ++i) {
        const std::string& fault = line.words[i];
        if (fault == "no-open") {
            card.refusesOpen = true;
        } else if (fault == "no-config") {
            card.refusesConfig = true;
        } else if (fault == "memory-unwritten") {
            card.memoryUnwritten = true;
        } else if (fault == "corrupt" && i + 1 < line.words.size()) {
            // The increment consumes the number, so the loop does not take it for a fault name. A
            // missing number ends in the failure below.
            card.corruptByte = static_cast<std::uint32_t>(line.Number(++i, kLimit32));
        } else if (fault == "at-cycle" && i + 1 < line.words.size() && card.corruptByte) {
            // Accepted only once "corrupt" has set its byte, because a cycle number means nothing
            // without one.
            card.corruptCycle = static_cast<std::uint32_t>(line.Number(++i, kLimit32));
        } else {
            line.Fail("unknown test-card fault " + QuoteWord(fault));
        }
    }
}

}  // namespace

void TestCardModel::ParseLine(const DescriptionLine& line)
{
    if (line.words[0] != "card")
        line.Fail("unknown key " + QuoteWord(line.words[0]) + " in a test-card block");
    if (line.words.size() < 5)
        line.Fail("'card' takes a bus, a slot, a transfer size and BAR1's address");
    // Counts the card's 4 KB of memory as well as the object, before either is created.
    line.Charge(sizeof(Card) + kCardMemory);
    Card card;
    card.bus = static_cast<std::uint32_t>(line.Number(1, 0xFF));
    card.slot = static_cast<std::uint32_t>(line.Number(2, kLimit32));
    card.transferSize = static_cast<std::uint32_t>(line.Number(3, kLimit32));
    // The highest address allowed is 0xFFFFF000, the last 4 KB page that a 32-bit BAR1 can reach.
    card.bar1 = static_cast<std::uint32_t>(line.Number(4, kLimit32 - kCardMemory + 1));
    if (card.bar1 % kCardMemory != 0)
        line.Fail("BAR1's address is 4 KB aligned");
    ParseCardFaults(line, card);
    cards_.push_back(std::move(card));
}

void TestCardModel::Finish(const DescriptionLine& blockStart)
{
    if (cards_.empty())
        blockStart.Fail("a test-card block lists at least one card");
}

// Finds the first card that the range touches, even in part. The sum is made in 64 bits, since a
// card at 0xFFFFF000 ends at 0x100000000, which would wrap to 0 in 32.
TestCardModel::Card* TestCardModel::CardAt(std::uint64_t address, std::uint32_t length)
{
    for (Card& card : cards_)
        if (address < card.bar1 + std::uint64_t{kCardMemory} && address + length > card.bar1)
            return &card;
    return nullptr;
}

std::uint8_t* TestCardModel::CardMemory(std::uint64_t address, std::uint32_t length, bool& claimed,
                                        std::uint32_t& error)
{
    Card* card = CardAt(address, length);
    // Three outcomes: no card touched gives null and unclaimed, with error left as it was; a
    // partial overlap gives null, claimed and EFAULT; a range wholly inside gives the pointer and
    // error 0.
    claimed = card != nullptr;
    if (card == nullptr)
        return nullptr;
    const bool inside = address >= card->bar1 && address + length <= card->bar1 + std::uint64_t{kCardMemory};
    error = inside ? 0 : EFAULT;
    return inside ? card->memory.data() + (address - card->bar1) : nullptr;
}

bool TestCardModel::MemoryRead(SimMachine&, std::uint64_t address, std::uint8_t* out, std::uint32_t length,
                               std::uint32_t& error)
{
    bool claimed = false;
    // On null nothing is copied; claimed then tells a failed access from one that belongs to no
    // card.
    if (const std::uint8_t* bytes = CardMemory(address, length, claimed, error))
        std::memcpy(out, bytes, length);
    return claimed;
}

bool TestCardModel::MemoryWrite(SimMachine&, std::uint64_t address, const std::uint8_t* in, std::uint32_t length,
                                std::uint32_t& error)
{
    bool claimed = false;
    if (std::uint8_t* bytes = CardMemory(address, length, claimed, error))
        std::memcpy(bytes, in, length);
    return claimed;
}

std::unique_ptr<DeviceChannel> TestCardModel::Open(SimMachine& machine, const std::string& name)
{
    // This opens only the driver's device. A card still needs its own kOpen request before it
    // answers for its configuration, its BARs or a cycle.
    if (name != kQuorvelDevice)
        return nullptr;
    return std::make_unique<ModelChannel<TestCardModel>>(machine, *this);
}

// Copies the pattern to the target as a working card would, then applies the card's faults. Call
// has already checked that data holds the descriptor and size pattern bytes, and that target has
// room for them.
std::int32_t TestCardModel::RunCycle(SimMachine& machine, Card& card, std::uint32_t index, const std::uint8_t* data,
                                     std::uint32_t size, std::uint8_t* target)
{
    const std::uint32_t command = LoadLittleEndian<std::uint32_t>(data);
    const std::uint8_t* pattern = data + quorvel::kDescriptorWords * 4;
    std::copy(pattern, pattern + size, target);
    ++card.cycles;
    ++card.cyclesSinceOpen;
    // The count was raised just above, so the first cycle after an open is 1 and a corruptCycle of
    // 0 is free to mean all cycles. Inverting always changes the byte, 0x5A to 0xA5; a position
    // past the transfer has no effect.
    if (card.corruptByte && *card.corruptByte < size &&
        (card.corruptCycle == 0 || card.corruptCycle == card.cyclesSinceOpen))
        target[*card.corruptByte] = static_cast<std::uint8_t>(~target[*card.corruptByte]);
    machine.trace().Write([&] {
        return "quorvel-cycle card " + std::to_string(index) + " command " + MachineTrace::Hex(command) + " " +
               std::to_string(size);
    });
    // Leaves the first pattern byte four times at BAR1: 0xAB gives AB AB AB AB. It is taken from
    // the pattern, so a corrupted target does not show here, and an empty transfer has no such
    // byte to take.
    if (size > 0 && !card.memoryUnwritten) {
        const std::uint8_t word[4] = {pattern[0], pattern[0], pattern[0], pattern[0]};
        machine.MemoryWrite(card.bar1, word, sizeof word);
    }
    return 0;
}

std::uint32_t TestCardModel::Call(SimMachine& machine, std::uint32_t code, const std::uint8_t* input,
                                  std::uint32_t inputSize, std::uint8_t* output, std::uint32_t outputSize,
                                  std::uint32_t& returned)
{
    returned = 0;
    ResultBlock result;
    // Without room for the result no request can be answered, so this is checked before anything
    // changes.
    if (outputSize < result.size())
        return EINVAL;
    CardBlock cardBlock;
    if (inputSize >= cardBlock.size())
        std::memcpy(cardBlock.data(), input, cardBlock.size());
    // Qualified because inside the class the plain name Card means the struct and not the wire
    // field.
    const std::uint32_t index = cardBlock.Get<quorvelwire::Card>();
    // Null for a short input or an unknown index. The cases below then answer with the library's
    // own failure value and not with an errno.
    Card* card = inputSize >= cardBlock.size() && index < cards_.size() ? &cards_[index] : nullptr;
    std::uint8_t* const extra = output + result.size();
    // What is left behind the result for a configuration block, BARs or target bytes; the check
    // above keeps the subtraction from wrapping.
    const std::uint32_t room = outputSize - static_cast<std::uint32_t>(result.size());
    std::int32_t value = 0;
    std::uint32_t filled = 0;

    switch (code) {
    case kCount:
        value = static_cast<std::int32_t>(cards_.size());
        break;
    case kOpen:
        // Opening a card that is already open succeeds and restarts its cycle count, which also
        // rearms an at-cycle fault.
        if (card && !card->refusesOpen) {
            card->open = true;
            card->cyclesSinceOpen = 0;
        }
        value = card && card->open ? 1 : 0;
        break;
    case kConfig:
        // Success is 1 here and failure 0, while kBars and kCycle below use 0 and -1.
        if (card && card->open && !card->refusesConfig && room >= quorvel::kConfigBlockSize) {
            std::fill(extra, extra + quorvel::kConfigBlockSize, 0);
            StoreLittleEndian(extra + quorvel::kTransferSizeOffset, card->transferSize);
            filled = quorvel::kConfigBlockSize;
            value = 1;
        }
        break;
    case kBus:
    case kSlot:
        // Needs no open card; an unknown one answers 0.
        value = card ? static_cast<std::int32_t>(code == kBus ? card->bus : card->slot) : 0;
        break;
    case kBars:
        value = -1;
        if (card && card->open && room >= quorvel::kBarWords * 4) {
            std::fill(extra, extra + quorvel::kBarWords * 4, 0);
            StoreLittleEndian(extra + quorvel::kBar1Low * 4, card->bar1);
            filled = quorvel::kBarWords * 4;
            value = 0;
        }
        break;
    case kCycle: {
        const std::uint32_t head = static_cast<std::uint32_t>(cardBlock.size() + quorvel::kDescriptorWords * 4);
        // The pattern length is not sent but is whatever follows the card and the descriptor: head
        // + 64 bytes of input make a 64-byte transfer. The test avoids an unsigned wrap on short
        // input.
        const std::uint32_t size = inputSize >= head ? inputSize - head : 0;
        value = -1;
        // The head is tested again because a short input also gives size 0, which is otherwise a
        // valid empty transfer.
        if (card && card->open && inputSize >= head && size <= room && size <= quorvel::kMaxTransferSize) {
            value = RunCycle(machine, *card, index, input + cardBlock.size(), size, extra);
            filled = size;
        }
        break;
    }
    case kClose:
        // Closing keeps the card's memory and cycle counts, so they can still be looked at
        // afterwards.
        if (card)
            card->open = false;
        break;
    case kCloseAll:
        for (Card& each : cards_)
            each.open = false;
        break;
    default:
        return EINVAL;
    }
    machine.trace().Write([&] {
        return "quorvel-call " + std::to_string(code) + " card " + std::to_string(index) + " result " +
               std::to_string(value);
    });
    // The result goes in front of the bytes already placed at extra, and returned covers both. The
    // errno stays 0 even when value reports a failure, since the request itself was carried.
    result.Set<Result>(value);
    std::memcpy(output, result.data(), result.size());
    returned = static_cast<std::uint32_t>(result.size()) + filled;
    return 0;
}

namespace {

// Runs with the program's static initialisation, so that "test-card" is known as a block name
// without a call from elsewhere.
const bool registered = [] {
    RegisterSimDeviceModel("test-card", [](const DescriptionLine&) { return std::make_unique<TestCardModel>(); });
    return true;
}();

}  // namespace
