#pragma once
#include <cstddef>
#include <cstdint>

#include "interfaces/packedblock.h"

// The health driver's IPMI pass-through: one buffer, the request going in and the
// answer coming back in the same layout, shared with the simulated health driver.
inline constexpr uint32_t kHealthIpmiCode = 0x72270;

inline constexpr std::size_t kPassThroughSize = 512;  // reserved for the answer
inline constexpr std::size_t kPassThroughHeader = 4;
inline constexpr std::size_t kPassThroughData = kPassThroughSize - kPassThroughHeader;

struct IpmiPassThroughBlock : PackedBlock<kPassThroughSize> {
    using DataLength = PackedField<uint16_t, 0>;
    using NetFunction = PackedField<uint8_t, 2>;
    using Command = PackedField<uint8_t, 3>;  // the completion code in an answer
    uint8_t* Data() { return Area<kPassThroughHeader, kPassThroughData>(); }
    const uint8_t* Data() const { return Area<kPassThroughHeader, kPassThroughData>(); }
};
