#pragma once
#include <cstdint>

// Plain queries of the health driver's data tables and small commands. Each opens its
// own device, answers false (0) when the driver is not available or does not answer,
// and writes the caller's area only after an answer. None throws.

inline constexpr std::uint32_t kSpdInfoSize = 638;
inline constexpr std::uint32_t kRvcConfigurationSize = 116;
inline constexpr std::uint32_t kResMemStatusSize = 24;
inline constexpr std::uint32_t kResMemCartStatusSize = 60;
inline constexpr std::uint32_t kResMemDimmStatusSize = 56;

// The SPD information of one module into 638 bytes; 1 when copied.
std::uint32_t dvmGetSPDInfo(std::uint32_t index, std::uint32_t subIndex, std::uint8_t* destination);
// One SPD byte. `bytes` b0..b3: b3 the byte's offset, b2 the device address, b1 the
// second selector; b0 the value written, or on a read the value read.
std::uint32_t dvmSetSPDByte(const std::uint8_t* bytes);
std::uint32_t dvmGetSPDByte(std::uint8_t* bytes);
bool dvmGetHealthLEDStatus(std::uint8_t selector, std::uint8_t* status);
// The first `length` bytes of the SDR information reply.
bool dvmGetSdrInfo(std::uint8_t* destination, std::uint8_t length);
// Sends the request bytes; the first `destinationLength` bytes of the reply.
bool dvmGetSdrExtension(const std::uint8_t* request, std::uint8_t requestLength, std::uint8_t* destination,
                        std::uint8_t destinationLength);
bool dvmGetIndicatorInfo(std::uint8_t* destination, std::uint8_t length);
bool dvmTestDataType1501();
bool dvmTestDataType1503();
bool dvmGetRvcConfiguration(std::uint8_t* destination);
bool dvmGetResMemStatus(std::uint8_t* destination);
// Cartridges are numbered from 1 to the configuration's count.
bool dvmGetResMemCartStatus(std::uint8_t* destination, std::uint8_t cartridge);
bool dvmGetResMemDimmStatus(std::uint8_t* destination, std::uint8_t first, std::uint8_t second);
// True when the resident-memory status shows its flag; outputs no step writes keep
// the caller's values.
bool dvmGetResMemDimmStatusEx(std::int32_t* cartridges, std::int32_t* modules, std::int32_t* flag);
// True also when there is no health driver at all.
bool dvmIsResidentMemoryAvailable();
// Waits for the driver's own initialisation, up to 80 seconds; true when it finished or
// the driver does not know the request.
bool waitForHealthInit();
bool dvmHealthKind3Op0(void* unused);
bool dvmHealthKind3Op1(std::uint32_t unused);
bool dvmHealthKind4Control(bool flag);
