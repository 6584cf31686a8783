#pragma once
#include <cstdint>

#include "interfaces/packedblock.h"

// The 331-byte event-log block: bytes 12 to 267 are the raw entry the driver reads and
// writes; a record's fields lie at their offsets in this block.
struct XevEntry : PackedBlock<331> {
    using Kind = PackedField<std::uint32_t, 0>;
    using Operation = PackedField<std::uint32_t, 4>;
    using Index = PackedField<std::uint32_t, 8>;
    using Length = PackedField<std::uint16_t, 12>;
    using EntryId = PackedField<std::uint32_t, 14>;
    using Severity = PackedField<std::uint8_t, 19>;
    using Class = PackedField<std::uint16_t, 20>;
    using Code = PackedField<std::uint16_t, 22>;
    using Count = PackedField<std::uint32_t, 36>;
    static constexpr std::uint32_t kInitialUpdate = 24, kLastUpdate = 30, kTimeSize = 6;
    static constexpr std::uint32_t kText = 40, kTextRoom = 228;

    static constexpr std::uint32_t kAppend = 0, kRead = 1, kClear = 2, kRewrite = 3, kLogSize = 7;
    static constexpr std::uint16_t kReadRoom = 256, kClearLength = 63, kAppendOverhead = 30;
};
