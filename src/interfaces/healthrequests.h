#pragma once
#include <cstdint>

#include "interfaces/packedblock.h"

// Control codes and the fixed blocks of the health driver that this layer sends
// itself (ports, physical reads, slot numbers, version), shared with the backends that
// answer in the driver's place.

inline constexpr char kHealthDriverDevice[] = "/dev/TkrHlth";

inline constexpr uint32_t kHealthVersionCode = 0x720C8;
inline constexpr uint32_t kHealthReadPortCode = 0x720D0;
inline constexpr uint32_t kHealthWritePortCode = 0x720D4;
inline constexpr uint32_t kHealthSlotNumberCode = 0x721F8;
inline constexpr uint32_t kHealthReadPhysicalCode = 0x72154;
inline constexpr uint32_t kHealthDataTableCode = 0x721E0;
inline constexpr uint32_t kHealthEventLogCode = 0x7220C;
inline constexpr uint32_t kHealthEnvReadCode = 0x72210;
inline constexpr uint32_t kHealthEnvWriteCode = 0x72214;
inline constexpr uint32_t kHealthControlByteCode = 0x72220;
inline constexpr uint32_t kHealthThresholdCode = 0x7223C;
inline constexpr uint32_t kHealthSdrInfoCode = 0x7224C;
inline constexpr uint32_t kHealthSdrExtensionCode = 0x72260;

// The 17-byte port record of the health driver's port requests.
struct HealthPortRecord : PackedBlock<17> {
    using Width = PackedField<uint8_t, 0>;
    using Port = PackedField<uint32_t, 1>;
    using Value = PackedField<uint32_t, 5>;
};

// In and out block of the slot-number request.
struct HealthSlotBlock : PackedBlock<4> {
    using Bus = PackedField<uint8_t, 0>;
    using DeviceFunction = PackedField<uint8_t, 1>;
    using Slot = PackedField<uint8_t, 2>;
};

// Reply of the version request.
struct HealthVersionBlock : PackedBlock<79> {
    using Major = PackedField<uint16_t, 0>;
    using Minor = PackedField<uint16_t, 2>;
    using Build = PackedField<uint16_t, 4>;
};
