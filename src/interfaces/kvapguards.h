#pragma once
#include <cstdint>

// The fixed texts the management processor checks before it acts on a command. They
// are protocol constants of our processor firmware, not secrets: the processor and
// this library must agree on them, and the simulated processor reads them from here.
namespace kvap {

// Eight bytes each: seven characters and the terminating zero.
inline constexpr char kGuardA[8] = "Tvr-I2C";  // I2C, loopback, the controller's EEPROM write
inline constexpr char kGuardB[8] = "Tvr-EEP";  // the interface's EEPROM block
inline constexpr char kResetConfirmation[8] = "UsrRst!";
// The asset-tag request's signature, four characters read as a little-endian u32.
inline constexpr std::uint32_t kAssetTagSignature = 0x54534124u;  // "$AST"

}  // namespace kvap
