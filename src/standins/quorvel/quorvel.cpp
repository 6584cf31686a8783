// The factory test card's driver library. Each call is one request to the cards'
// device (kQuorvelDevice) on the process's simulated machine, opened at the first call
// that needs it and dropped by the clean-up; where there is no such device (a real
// Linux machine) there are no cards and every call answers 0.
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "common/platform/devicechannel.h"
#include "interfaces/quorvelentrypoints.h"
#include "standins/sim/models/testcard.h"

#define QUORVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace quorvelwire;

std::mutex g_lock;
std::unique_ptr<DeviceChannel> g_device;

// Whether the cards' device is open, opening it when it is not yet; g_lock held.
bool HaveDevice()
{
    if (!g_device) {
        std::uint32_t error = 0;
        g_device = OpenDevice(kQuorvelDevice, error);
    }
    return g_device != nullptr;
}

// One request to the cards: the call's result (0 when there is no answer); the bytes
// that follow the result are copied to `extra`, and only when all `extraSize` came.
std::int32_t Call(std::uint32_t code, const std::vector<std::uint8_t>& input, std::uint8_t* extra = nullptr,
                  std::uint32_t extraSize = 0)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!HaveDevice())
        return 0;
    std::vector<std::uint8_t> output(ResultBlock::size() + std::size_t{extraSize});
    std::uint32_t returned = 0;
    if (g_device->Control(code, input.data(), static_cast<std::uint32_t>(input.size()), output.data(),
                          static_cast<std::uint32_t>(output.size()), returned) != 0 ||
        returned < ResultBlock::size())
        return 0;
    ResultBlock result;
    std::memcpy(result.data(), output.data(), result.size());
    if (extra != nullptr && returned == output.size())
        std::memcpy(extra, output.data() + result.size(), extraSize);
    return result.Get<Result>();
}

std::vector<std::uint8_t> CardInput(std::uint32_t index)
{
    CardBlock block;
    block.Set<quorvelwire::Card>(index);
    return std::vector<std::uint8_t>(block.data(), block.data() + block.size());
}

}  // namespace

QUORVEL_EXPORT void QuorvelDriverInitialize() {}

QUORVEL_EXPORT std::int32_t QuorvelDriverLoad()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return HaveDevice() ? 1 : 0;
}

QUORVEL_EXPORT std::int32_t QuorvelGetNumTotalCards()
{
    return Call(kCount, {});
}

QUORVEL_EXPORT std::int32_t QuorvelOpenDevice(std::uint32_t index)
{
    return Call(kOpen, CardInput(index));
}

QUORVEL_EXPORT std::int32_t QuorvelGetConfigStruct(std::uint32_t index, std::uint8_t* block)
{
    if (block == nullptr)
        return 0;
    return Call(kConfig, CardInput(index), block, quorvel::kConfigBlockSize);
}

QUORVEL_EXPORT std::int32_t QuorvelGetBus(std::uint32_t index)
{
    return Call(kBus, CardInput(index));
}

QUORVEL_EXPORT std::int32_t QuorvelGetUISlotNumber(std::uint32_t index)
{
    return Call(kSlot, CardInput(index));
}

QUORVEL_EXPORT std::int32_t QuorvelGetBARs(std::uint32_t index, std::uint32_t* bars)
{
    if (bars == nullptr)
        return -1;
    std::uint8_t bytes[quorvel::kBarWords * 4] = {};
    const std::int32_t result = Call(kBars, CardInput(index), bytes, sizeof bytes);
    for (std::size_t i = 0; i < quorvel::kBarWords; ++i)
        bars[i] = LoadLittleEndian<std::uint32_t>(bytes + 4 * i);
    return result;
}

QUORVEL_EXPORT std::int32_t QuorvelRunCycle(std::uint32_t index, std::uint32_t* descriptor, std::uint8_t* target,
                                            std::uint8_t* pattern, std::uint32_t size)
{
    if (descriptor == nullptr || size > quorvel::kMaxTransferSize ||
        (size != 0 && (target == nullptr || pattern == nullptr)))
        return -1;
    std::vector<std::uint8_t> input = CardInput(index);
    for (std::size_t i = 0; i < quorvel::kDescriptorWords; ++i) {
        std::uint8_t word[4];
        StoreLittleEndian(word, descriptor[i]);
        input.insert(input.end(), word, word + 4);
    }
    if (size != 0)
        input.insert(input.end(), pattern, pattern + size);
    return Call(kCycle, input, target, size);
}

QUORVEL_EXPORT void QuorvelCloseDevice(std::uint32_t index)
{
    Call(kClose, CardInput(index));
}

QUORVEL_EXPORT void QuorvelDriverUnload()
{
    Call(kCloseAll, {});
}

QUORVEL_EXPORT void QuorvelDriverCleanup()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_device.reset();
}
