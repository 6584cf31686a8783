#pragma once
#include <cstdint>

// The entry points of the management-processor channel library, as the library exports
// them (C linkage). A handle names one channel; statuses are 0 for success.
using TkrCiHandle = void*;

namespace tkrci {

constexpr std::uint32_t kSuccess = 0;
constexpr std::uint32_t kSendQueueFull = 20;
constexpr std::uint32_t kReceiveQueueEmpty = 21;

using InitializeFn = std::uint32_t(void* reserved);
using CreateFn = std::uint32_t(void* reserved, TkrCiHandle* handle, std::uint32_t sendQueues, std::uint32_t sendSize,
                               std::uint32_t receiveQueues, std::uint32_t receiveSize, std::uint32_t flags,
                               std::uint32_t* waitMs);
// Send and receive answer the number of bytes moved; the outcome is in *status.
using SendFn = std::uint32_t(TkrCiHandle handle, const void* packet, std::uint32_t length, std::uint32_t* status,
                             void* reserved);
using RecvFn = std::uint32_t(TkrCiHandle handle, void* buffer, std::uint32_t length, std::uint32_t* status,
                             std::uint32_t* waitMs);
using CloseFn = std::uint32_t(TkrCiHandle handle);
using StatusMessageFn = const char*(std::uint32_t status);
using OpenFn = std::uint32_t(void* first, void* second);
using PrintBufferFn = std::uint32_t(const void* buffer, std::uint32_t length);

}  // namespace tkrci
