#pragma once
#include <cstdint>

// The IPMI driver library "imbapi.dll" as the system calls it: its request record, its
// status values and its one entry point, shared by the caller and the stand-in.

// The driver's device; it opens when the machine has an IPMI interface.
inline constexpr char kImbDevice[] = "/dev/Imb";

namespace imb {

#pragma pack(push, 1)
struct Request {
    std::uint8_t command;
    std::uint8_t responderAddress;  // 0x20, the baseboard management controller
    std::uint8_t busType;
    std::uint8_t netFunction;
    std::uint8_t responderLun;
    const std::uint8_t* data;
    std::int32_t dataLength;
};
#pragma pack(pop)

// Status values; only kOk is a delivered answer.
inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kError = 1;
inline constexpr std::uint32_t kTimedOut = 2;
inline constexpr std::uint32_t kInvalid = 3;
inline constexpr std::uint32_t kNoDevice = 4;

// (request, time-out in ms, answer data, in: its capacity / out: bytes stored,
// completion code).
using SendTimedRequestFn = std::uint32_t(const Request*, int, std::uint8_t*, int*, std::uint8_t*);

}  // namespace imb
