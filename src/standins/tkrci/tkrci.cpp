// The channel library to the management processor. Each call is one request to the
// processor's device (kTkrciDevice) on the process's simulated machine; where there is
// no such device (a real Linux machine) initialisation fails at once, so callers learn
// within milliseconds that no management processor is there. Nothing here waits: the
// simulated processor answers at once or not at all.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "common/platform/devicechannel.h"
#include "interfaces/tkrcientrypoints.h"
#include "standins/sim/models/managementprocessor.h"

#define TKRCI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace tkrciwire;

std::mutex g_lock;
std::unique_ptr<DeviceChannel> g_device;

// One request to the processor; the outcome's status, or a library failure.
std::uint32_t Call(std::uint32_t code, const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output,
                   std::uint32_t& value)
{
    std::lock_guard<std::mutex> guard(g_lock);
    value = 0;
    if (!g_device)
        return kNotInitialized;
    std::uint32_t returned = 0;
    if (g_device->Control(code, input.data(), static_cast<std::uint32_t>(input.size()), output.data(),
                          static_cast<std::uint32_t>(output.size()), returned) != 0 ||
        returned < OutcomeBlock::size())
        return kFailed;
    OutcomeBlock outcome;
    std::memcpy(outcome.data(), output.data(), outcome.size());
    value = outcome.Get<Value>();
    return outcome.Get<Status>();
}

std::vector<std::uint8_t> ChannelInput(TkrCiHandle handle)
{
    ChannelBlock block;
    block.Set<Channel>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)));
    return std::vector<std::uint8_t>(block.data(), block.data() + block.size());
}

std::uint32_t Store(std::uint32_t* status, std::uint32_t value)
{
    if (status)
        *status = value;
    return value;
}

}  // namespace

TKRCI_EXPORT std::uint32_t TkrCiInitialize(void*)
{
    {
        // Opened afresh at each initialisation: a processor gone since the last one is
        // reported as absent, not as a failed request.
        std::lock_guard<std::mutex> guard(g_lock);
        std::uint32_t error = 0;
        g_device = OpenDevice(kTkrciDevice, error);
        if (!g_device)
            return kNoProcessor;
    }
    std::vector<std::uint8_t> output(OutcomeBlock::size());
    std::uint32_t value = 0;
    return Call(kInitialize, {}, output, value);
}

TKRCI_EXPORT std::uint32_t TkrCiCreate(void*, TkrCiHandle* handle, std::uint32_t, std::uint32_t, std::uint32_t,
                                       std::uint32_t, std::uint32_t, std::uint32_t*)
{
    if (handle == nullptr)
        return kFailed;
    std::vector<std::uint8_t> output(OutcomeBlock::size());
    std::uint32_t channel = 0;
    const std::uint32_t status = Call(kCreate, {}, output, channel);
    if (status == 0)
        *handle = reinterpret_cast<TkrCiHandle>(static_cast<std::uintptr_t>(channel));
    return status;
}

TKRCI_EXPORT std::uint32_t TkrCiSend(TkrCiHandle handle, const void* packet, std::uint32_t length,
                                     std::uint32_t* status, void*)
{
    if (packet == nullptr && length != 0)
        return Store(status, kFailed), 0;
    std::vector<std::uint8_t> input = ChannelInput(handle);
    const auto* bytes = static_cast<const std::uint8_t*>(packet);
    input.insert(input.end(), bytes, bytes + length);
    std::vector<std::uint8_t> output(OutcomeBlock::size());
    std::uint32_t sent = 0;
    Store(status, Call(kSend, input, output, sent));
    return sent;
}

TKRCI_EXPORT std::uint32_t TkrCiRecv(TkrCiHandle handle, void* buffer, std::uint32_t length, std::uint32_t* status,
                                     std::uint32_t*)
{
    if (buffer == nullptr && length != 0)
        return Store(status, kFailed), 0;
    std::vector<std::uint8_t> output(OutcomeBlock::size() + static_cast<std::size_t>(length));
    std::uint32_t received = 0;
    const std::uint32_t outcome = Call(kReceive, ChannelInput(handle), output, received);
    if (outcome != 0 || received > length)
        received = 0;
    if (received > 0)
        std::memcpy(buffer, output.data() + OutcomeBlock::size(), received);
    Store(status, outcome);
    return received;
}

TKRCI_EXPORT std::uint32_t TkrCiClose(TkrCiHandle handle)
{
    std::vector<std::uint8_t> output(OutcomeBlock::size());
    std::uint32_t value = 0;
    return Call(kClose, ChannelInput(handle), output, value);
}

TKRCI_EXPORT const char* TkrCiStatusMessage(std::uint32_t status)
{
    switch (status) {
    case 0:
        return "success";
    case kFailed:
        return "the request failed";
    case kNoProcessor:
        return "no management processor";
    case kBadHandle:
        return "not an open channel";
    case kBufferTooSmall:
        return "the packet does not fit the buffer";
    case kNotInitialized:
        return "the library is not initialised";
    case tkrci::kSendQueueFull:
        return "send queue full";
    case tkrci::kReceiveQueueEmpty:
        return "receive queue empty";
    default:
        return nullptr;
    }
}

// Not used by the system; answers as the library does.
TKRCI_EXPORT std::uint32_t TkrCiOpen(void*, void*)
{
    return kFailed;
}

TKRCI_EXPORT std::uint32_t TkrCiPrintBuffer(const void* buffer, std::uint32_t length)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; bytes != nullptr && i < length; ++i)
        std::fprintf(stderr, "%02x%s", bytes[i], (i + 1) % 16 == 0 || i + 1 == length ? "\n" : " ");
    return length;
}
