/*
 * Fixes each request as a block of exact size with typed fields at byte offsets, so the layout
 * does not hang on struct padding. The control code says what is asked for, and the block carries
 * the arguments and the room for values. A changed size, offset or field type changes what the
 * other side reads, so both must use the same definitions.
 */
#pragma once
#include <cstdint>

#include "interfaces/packedblock.h"

// Control codes and request blocks of the kernel hardware-access driver. These are its
// wire format: both our side and every backend that answers in its place use them.

inline constexpr char kKernelDriverDevice[] = "/dev/jexadvmkd";

// Puts 0x22 in the upper 16 bits and steps by 4 per function: function 1 gives 0x220004 and
// function 11 gives 0x22002C.
constexpr uint32_t KernelControlCode(uint32_t function)
{
    return (0x22u << 16) + 4u * function;
}

inline constexpr uint32_t IOCTL_MAP_PHYSICAL_MEMORY = KernelControlCode(1);
inline constexpr uint32_t IOCTL_READ_PCI_CONFIG = KernelControlCode(2);
inline constexpr uint32_t IOCTL_READ_IO_PORT = KernelControlCode(3);
inline constexpr uint32_t IOCTL_WRITE_IO_PORT = KernelControlCode(4);
inline constexpr uint32_t IOCTL_UNMAP_PHYSICAL_MEMORY = KernelControlCode(7);
inline constexpr uint32_t IOCTL_GET_PCI_SPACE = KernelControlCode(11);
inline constexpr uint32_t IOCTL_SET_PCI_SPACE = KernelControlCode(12);
inline constexpr uint32_t IOCTL_GET_PHYSICAL_MEMORY = KernelControlCode(15);
inline constexpr uint32_t IOCTL_SET_PHYSICAL_MEMORY = KernelControlCode(16);
// This code does not follow the KernelControlCode pattern and is written out whole.
inline constexpr uint32_t IOCTL_GET_PAE_ENABLED = 0xCDD0;
inline constexpr uint32_t kPaeBufferSize = 537288;

struct PhysicalMapBlock : PackedBlock<40> {
    using Address = PackedField<uint64_t, 0>;
    using Length = PackedField<uint64_t, 8>;
    using MappedAddress = PackedField<uint64_t, 16>;
};

struct PciConfigDwordBlock : PackedBlock<8> {
    using Bus = PackedField<uint8_t, 0>;
    using Device = PackedField<uint8_t, 1>;
    using Function = PackedField<uint8_t, 2>;
    using Register = PackedField<uint8_t, 3>;
    using Value = PackedField<uint32_t, 4>;
};

struct PortIoBlock : PackedBlock<16> {
    using Port = PackedField<uint64_t, 0>;
    using Width = PackedField<uint32_t, 8>;
    using Value = PackedField<uint32_t, 12>;
};

// The 8 bytes before the data and its 256 bytes make up the 264. Length has 16 bits because a full
// 256 does not fit in the single byte that Offset uses.
struct PciSpaceBlock : PackedBlock<264> {
    static constexpr uint32_t kMaxData = 256;
    static constexpr std::size_t kDataOffset = 8;
    using Bus = PackedField<uint8_t, 0>;
    using Device = PackedField<uint8_t, 1>;
    using Function = PackedField<uint8_t, 2>;
    using Offset = PackedField<uint8_t, 3>;
    using Length = PackedField<uint16_t, 4>;
    uint8_t* Data() { return Area<kDataOffset, kMaxData>(); }
    const uint8_t* Data() const { return Area<kDataOffset, kMaxData>(); }
};

// The data area fills bytes 12 to 15, the end of the block, so one request carries at most 4
// bytes.
struct PhysicalIoBlock : PackedBlock<16> {
    static constexpr uint32_t kMaxData = 4;
    static constexpr std::size_t kDataOffset = 12;
    using Address = PackedField<uint64_t, 0>;
    using Length = PackedField<uint32_t, 8>;
    uint8_t* Data() { return Area<kDataOffset, kMaxData>(); }
    const uint8_t* Data() const { return Area<kDataOffset, kMaxData>(); }
};
