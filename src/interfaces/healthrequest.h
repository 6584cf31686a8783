#pragma once
#include <cstdint>

#include "interfaces/packedblock.h"

// The request blocks the health-driver facade fills and BaseOsDevice::submitRequest
// dispatches by kind. Kinds 1 and 3 to 8 use HealthRequest; kind 0 the event-log
// block and kind 2 the environment-variable block, which are longer. Pointer fields
// hold addresses in this process.
struct HealthRequest : PackedBlock<75> {
    using Kind = PackedField<uint32_t, 0>;
    using Type = PackedField<uint32_t, 4>;       // data type (kind 1), operation (kinds 3 to 5)
    using Index = PackedField<uint32_t, 8>;      // first selector / argument 1
    using SubIndex = PackedField<uint32_t, 12>;  // second selector / argument 2
    using Length = PackedField<uint32_t, 16>;
    using Buffer = PackedField<uint64_t, 20>;  // reply or data area (unaligned)

    uint8_t* BufferPointer() const { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(Get<Buffer>())); }
    void SetBufferPointer(const void* p) { Set<Buffer>(reinterpret_cast<uintptr_t>(p)); }
};

// Kind 5: a record of data table 3001, selected by up to seven selectors.
struct TableRecordRequest : PackedBlock<75> {
    using Operation = PackedField<uint32_t, 4>;  // 0 get, 1 set
    using SelectorA = PackedField<uint32_t, 8>;
    using SelectorB = PackedField<uint32_t, 12>;
    using SelectorC = PackedField<uint32_t, 16>;
    using SelectorD = PackedField<uint32_t, 20>;
    using Value = PackedField<uint8_t, 24>;
    using SelectorE = PackedField<uint32_t, 25>;
    using SelectorF = PackedField<uint32_t, 29>;
    using SelectorG = PackedField<uint32_t, 33>;
};

// Kind 0: one event-log call with its 256-byte data area.
struct EventLogRequest : PackedBlock<331> {
    static constexpr std::size_t kDataOffset = 12;
    static constexpr std::size_t kDataSize = 256;
    using Operation = PackedField<uint32_t, 4>;
    using Argument = PackedField<uint32_t, 8>;
    using FirstData = PackedField<uint16_t, 12>;
};

// Kind 2: a ROM environment variable; the value follows the fixed part.
struct EnvRequestHeader {
    static constexpr std::size_t kSize = 40;
    static constexpr std::size_t kNameSize = 16;
    using Operation = PackedField<uint32_t, 4>;  // 1 read, 2 write
    using SizeAddress = PackedField<uint64_t, 12>;
    using TotalSize = PackedField<uint32_t, 20>;
    static constexpr std::size_t kNameOffset = 24;
    static constexpr std::size_t kDataOffset = 40;
};
