#pragma once
#include <cstdint>
#include <string>

// Facts about the server that its management processor or the health driver's sensor
// records hold, as plain answers. Nothing here throws.

// The management processor's I/O base; false (and 0) when none is found.
bool dvmGetBmuIoBase(std::uint16_t& base);
// The firmware version and hardware generation the channel's probe reads; 0 without a
// management processor.
void dvmGetBmuFirmwareVersion(std::uint32_t& major, std::uint32_t& minor);
std::uint32_t dvmGetBmuGeneration();
bool dvmIsBmuGeneration2OrLater();

// What a sensor record's extension says of its device, by the record's kind.
enum SdrStatusKind : std::uint32_t {
    kSdrPowerSupply = 3,
    kSdrIndicatorFirst = 5,
    kSdrIndicatorLast = 7,
};
// Power supply: present and its feature bit set; indicator: lit. False for any other
// kind and when the record cannot be read.
bool dvmGetSdrDeviceStatus(std::uint16_t recordId, std::uint32_t kind);
// The record's state byte and its flag (bit 7 only); both 0 when it cannot be read.
bool dvmGetSdrDeviceState(std::uint16_t recordId, std::uint8_t& state, std::uint8_t& flag);
// Whether the unit-identification light of the record is on, where no UID device of the
// configuration or the factory mode answers for it and IPMI exists.
bool dvmIsUidLedOn(std::uint16_t recordId);

inline constexpr std::size_t kSdrExtensionSize = 64;
// The extension of the sensor record the IPMI summary names `device` (exact name);
// false when it names none or the record cannot be read.
bool dvmGetIpmiDeviceSdrExtension(const std::string& device, std::uint8_t (&destination)[kSdrExtensionSize]);
