#pragma once
#include <cstddef>
#include <cstdint>

// The entry points of the factory test card's driver library, as the library exports
// them (C linkage). Cards are numbered from 0; integers are 32 bits.
namespace quorvel {

// The card's configuration block and the burst transfer size inside it.
constexpr std::size_t kConfigBlockSize = 152;
constexpr std::size_t kTransferSizeOffset = 48;
// BAR0, BAR1 low, BAR1 high, BAR2 low, BAR2 high.
constexpr std::size_t kBarWords = 5;
constexpr std::size_t kBar1Low = 1;
constexpr std::size_t kDescriptorWords = 20;
// The largest burst transfer a card carries.
constexpr std::uint32_t kMaxTransferSize = 16u * 1024 * 1024;

using DriverInitializeFn = void();
using DriverLoadFn = std::int32_t();
using GetNumTotalCardsFn = std::int32_t();
using OpenDeviceFn = std::int32_t(std::uint32_t index);
using GetConfigStructFn = std::int32_t(std::uint32_t index, std::uint8_t* block);
using GetBusFn = std::int32_t(std::uint32_t index);
using GetUISlotNumberFn = std::int32_t(std::uint32_t index);
using GetBARsFn = std::int32_t(std::uint32_t index, std::uint32_t* bars);
using RunCycleFn = std::int32_t(std::uint32_t index, std::uint32_t* descriptor, std::uint8_t* target,
                                std::uint8_t* pattern, std::uint32_t size);
using CloseDeviceFn = void(std::uint32_t index);
using DriverUnloadFn = void();
using DriverCleanupFn = void();

}  // namespace quorvel
