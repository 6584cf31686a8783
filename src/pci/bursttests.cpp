/*
 * Runs burst transfers on a factory test card and reports a failure by throwing PmrError. The read
 * and write variants are data handed to the same code: RunBurstCycles checks the device and its
 * card type, then BurstCycles does the transfers. That function takes the transfer size from the
 * card, makes two buffers of that size, and for each pattern byte runs a cycle and checks both the
 * target buffer and four bytes of card memory. Failures travel as values until the pattern buffer
 * has been released.
 */
#include "pci/bursttests.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/systime.h"
#include "common/foundation/textutil.h"
#include "common/hwaccess/physicalmemory.h"
#include "interfaces/packedblock.h"
#include "pci/quorvel.h"
#include "pci/quorveldriver.h"

PCITEST_REGISTER_CLASS(BurstReadCyclesTest)
PCITEST_REGISTER_CLASS(BurstWriteCyclesTest)

const BurstVariant BurstReadCyclesTest::kVariant = {"BurstReadCyclesTest",
                                                    "PCI Burst Read Test",
                                                    "This test verifies the PCI bus can execute a Read during a Burst.",
                                                    14,
                                                    true,
                                                    "read"};

const BurstVariant BurstWriteCyclesTest::kVariant = {
    "BurstWriteCyclesTest",
    "PCI Burst Write Test",
    "This test verifies the PCI bus can execute a Write during a burst.",
    15,
    false,
    "write"};

namespace {

// 0xFF and 0x00 set and clear every bit, 0xAA and 0x55 are complements, and the last eight walk a
// single 1 from bit 0 to bit 7. Neighbouring entries must differ; the check in BurstCycles relies
// on it.
constexpr std::array<std::uint8_t, 13> kPattern = {0xFF, 0x00, 0xAA, 0x55, 0x00, 0x01, 0x02,
                                                   0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
constexpr std::uint8_t kNoCard = 255;
constexpr std::int32_t kCardType = 2;
constexpr char kTransferFailed[] = "Transferred data is either corrupted or command failed.";
constexpr char kNoSharedBuffer[] = "Unable to allocate shared buffer.";
constexpr char kNoSystemBuffers[] = "Unable to allocate system buffers.";
constexpr char kUnexpected[] = "Unexpected error was detected";

struct Failure {
    std::string caption;
    std::string text;
};

// The first bytes of a buffer (at most four) after the label.
void LogFirstBytes(const char* label, const std::vector<std::uint8_t>& buffer)
{
    std::string line = label;
    for (std::size_t i = 0; i < std::min<std::size_t>(4, buffer.size()); ++i)
        line += FormatString(i == 0 ? "%02X" : " %02X", buffer[i]);
    LogMessage("%s\n", line.c_str());
}

void LogBuffers(const std::vector<std::uint8_t>& target, const std::vector<std::uint8_t>& pattern)
{
    LogFirstBytes("Target Buffer = ", target);
    LogFirstBytes("PatternBuffer = ", pattern);
}

// One cycle of the card, with its logging.
void RunCycle(std::uint32_t index, std::array<std::uint32_t, quorvel::kDescriptorWords>& descriptor,
              std::vector<std::uint8_t>& target, std::vector<std::uint8_t>& pattern)
{
    // The driver's result is only logged; the verdict comes from comparing the data afterwards.
    // One size is passed for both buffers, so pattern must be as long as target.
    const std::int32_t result = QuorvelRunCycle(index, descriptor.data(), target.data(), pattern.data(),
                                                static_cast<std::uint32_t>(target.size()));
    LogMessage("QUORVEL Run cycle result = %x\n", static_cast<unsigned>(result));
    LogBuffers(target, pattern);
}

// Whether the four card-memory bytes at BAR1 low hold the pattern byte; 32-bit addresses.
bool CardMemoryHolds(std::uint32_t bar1, std::uint8_t expected)
{
    std::array<std::uint8_t, 4> memory{};
    bool holds = true;
    // Goes on after a mismatch, so that the summary line below shows all four bytes as read.
    for (std::uint32_t i = 0; i < memory.size(); ++i) {
        memory[i] = dvmGetPhysicalBYTE(static_cast<std::uint32_t>(bar1 + i));
        if (memory[i] != expected) {
            holds = false;
            LogMessage("card memory does not match after read\n");
        }
    }
    LogMessage("Bar 1 lo = %02X %02X %02X %02X\n", memory[0], memory[1], memory[2], memory[3]);
    return holds;
}

// Steps of a run that may end it early; the failure, or nothing when every check held.
std::optional<Failure> BurstCycles(const BurstVariant& variant, const QUORVEL& card, std::vector<std::uint8_t>& target,
                                   std::vector<std::uint8_t>& pattern)
{
    const std::uint8_t index = card.GetCardIndex();
    LogMessage("QUORVEL burst read index = %x\n", index);
    if (index == kNoCard)
        return Failure{"No PCI-66 or PCI-X device was found", ""};
    std::array<std::uint32_t, quorvel::kDescriptorWords> descriptor{};
    descriptor[0] = variant.command;
    descriptor[1] = 255;
    // Starts zeroed, so a block that is left unfilled yields size 0, which is refused before any
    // buffer is made.
    QUORVEL::ConfigBlock config{};
    card.CopyConfigBlock(index, config);
    const auto size = LoadLittleEndian<std::uint32_t>(config.data() + quorvel::kTransferSizeOffset);
    LogMessage("QUORVEL burst read payload size = %x\n", size);
    std::array<std::uint32_t, quorvel::kBarWords> bars{};
    const std::int32_t barsResult = QuorvelGetBARs(index, bars.data());
    LogMessage("QUORVEL master read bars: result = %x bar0 = %x bar1l = %x bar1h = %x bar2l = %x bar2h = %x\n",
               static_cast<unsigned>(barsResult), bars[0], bars[1], bars[2], bars[3], bars[4]);

    // A card that gave no size, or an absurd one, gets no buffers.
    if (size == 0 || size > quorvel::kMaxTransferSize)
        return Failure{kNoSharedBuffer, ""};
    // Each allocation has its own handler because the two failures carry different captions, and
    // only the second has a text.
    try {
        target.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return Failure{kNoSharedBuffer, ""};
    }
    try {
        pattern.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return Failure{kNoSystemBuffers, FormatString("%s Error", kNoSystemBuffers)};
    }

    LogBuffers(target, pattern);
    // A first cycle with both buffers zeroed; its outcome is logged but does not count towards the
    // verdict.
    RunCycle(index, descriptor, target, pattern);
    bool failed = false;
    // A failing pass still finishes its checks and logging, since the flag is tested only before
    // the next byte.
    for (std::size_t position = 0; position < kPattern.size() && !failed; ++position) {
        const std::uint8_t byte = kPattern[position];
        std::fill(pattern.begin(), pattern.end(), byte);
        LogBuffers(target, pattern);
        RunCycle(index, descriptor, target, pattern);
        if (pattern == target) {
            LogMessage("buffers match after read\n");
        } else {
            failed = true;
            LogMessage("buffers did not match after read\n");
        }
        // CardMemoryHolds stands on the left so that it runs and logs even when the buffers
        // already differ; the other way round, || would skip it.
        failed = !CardMemoryHolds(bars[quorvel::kBar1Low], byte) || failed;
        // The next pass thus starts with a different byte in target: after 0xAA, the 0x55 pass
        // finds 0xAA there, and a cycle that moved nothing fails the comparison.
        std::fill(target.begin(), target.end(), byte);
    }
    SleepMs(1);
    if (failed)
        return Failure{kTransferFailed, ""};
    return std::nullopt;
}

}  // namespace

bool RunBurstCycles(const BurstVariant& variant, Device* device, std::vector<std::uint8_t>& pattern)
{
    std::vector<std::uint8_t> target;
    std::optional<Failure> failure;
    try {
        if (variant.opening)
            LogMessage("QUORVEL burst read\n");
        // Gives null for a null device as well as for one of another class, and both end as the
        // unexpected error.
        const auto* card = dynamic_cast<const QUORVEL*>(device);
        if (card == nullptr) {
            failure = Failure{kUnexpected, ""};
        } else {
            LogMessage("QUORVEL burst %s bus = %x slot = %x\n", variant.kind, card->GetBus() & 0xFF,
                       card->GetSlot() & 0xFF);
            LogMessage("QUORVEL burst %s DevType = %x\n", variant.kind, static_cast<unsigned>(card->GetCardType()));
            // A card of any other type runs no cycles, and the function returns true for it.
            if (card->GetCardType() == kCardType)
                failure = BurstCycles(variant, *card, target, pattern);
        }
    } catch (...) {
        failure = Failure{kUnexpected, ""};
    }
    // Swapping with an empty vector gives up the storage, up to 16 MiB, which clear() would keep.
    // It comes before the throw, so the caller's buffer is released on failure too.
    std::vector<std::uint8_t>().swap(pattern);
    // Thrown outside the try block; inside it, catch (...) would replace the specific caption with
    // the unexpected error.
    if (failure)
        throw PmrError(failure->caption, failure->text, "");
    return true;
}
