/*
 * Builds the maker's requests, sends them through the IPMI transport and unpacks the answers. Both
 * ReadEv and SetUidLed go through SendRequest, which repeats a request while the controller says
 * it is busy. The completion code is judged there for busy values and nothing else, so the two
 * callers decide success from the bytes of the answer.
 */
#include "common/management/ipmicontroller.h"

#include <algorithm>
#include <cstring>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/systime.h"

namespace {

constexpr std::uint8_t kOemNetFunction = 0x36;
constexpr std::uint8_t kLedCommand = 1, kEvCommand = 2;
constexpr std::uint8_t kEvRead = 4;
constexpr std::uint8_t kLedSet = 2;
constexpr std::size_t kEvRequestSize = 12, kEvNameAt = 3;
constexpr std::size_t kEvHeader = 4;  // sub-command, status, data length
// Where the request's failure is told, as the log has always said it.
constexpr int kEvFailureMark = 164;

// Node busy, time-out, out of space, repository in update mode, firmware update,
// initialisation in progress, unspecified: the controller may answer later.
bool IsBusy(std::uint8_t code)
{
    switch (code) {
    case 0xC0:
    case 0xC3:
    case 0xC4:
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xFF:
        return true;
    default:
        return false;
    }
}

void LogBytes(const char* title, const std::uint8_t* bytes, std::size_t count, const char* separator)
{
    LogMessage("%s", title);
    for (std::size_t i = 0; i < count; ++i)
        LogMessage("0x%X%s", bytes[i], separator);
    LogMessage("\n");
}

}  // namespace

bool IpmiController::SendRequest(const IpmiRequest& request, IpmiResponse& response)
{
    bool delivered = false, busy = false;
    int sends = 0;
    do {
        // A send that fails outright leaves busy false and ends the loop at once; only a delivered
        // busy answer is repeated.
        delivered = SendIpmiRequest(request, response);
        ++sends;
        busy = delivered && IsBusy(response.completionCode);
        if (busy) {
            LogMessage("Completion code : %d -- Retry\n", response.completionCode);
            // The pause follows the sixth busy answer too, so a controller that stays busy costs
            // about 600 ms besides the sends themselves.
            SleepMs(kBusyPauseMs);
        }
    } while (busy && sends < kMaxSends);
    return delivered && !busy;
}

bool IpmiController::ReadEv(const char* name, void* destination, std::uint32_t* length, std::uint32_t* fullLength)
{
    if (name == nullptr || length == nullptr || (destination == nullptr && *length > 0))
        return false;
    LogMessage("Trying EV %s info through IPMI driver\n", name);
    // Looks at no more than 10 characters: 10 means too long, and the 9 allowed fill the request's
    // bytes 3 to 11 exactly.
    const std::size_t nameLength = strnlen(name, kMaxEvName + 1);
    if (nameLength > kMaxEvName) {
        LogMessage("EV name %s is longer than %zu characters\n", name, kMaxEvName);
        return false;
    }
    // The length goes low byte first, 0x0123 as 0x23 0x01, and the bytes after a short name stay
    // zero.
    std::uint8_t data[kEvRequestSize] = {kEvRead, static_cast<std::uint8_t>(*length),
                                         static_cast<std::uint8_t>(*length >> 8)};
    std::memcpy(data + kEvNameAt, name, nameLength);
    LogBytes("IPMI EV Request Packet: ", data, sizeof data, " ");
    const IpmiRequest request{kOemNetFunction, kEvCommand, data, sizeof data};
    IpmiResponse response;
    if (!SendRequest(request, response)) {
        LogMessage("Failed to retrieve the EV information at %d\n", kEvFailureMark);
        return false;
    }
    LogBytes("IPMI EV Response Packet: ", response.data, response.dataLength, "  ");
    // An answer without its header says nothing of the variable.
    if (response.dataLength < kEvHeader)
        return false;
    const std::uint8_t subCommand = response.data[0], status = response.data[1];
    const std::uint32_t dataLength = response.data[2] | static_cast<std::uint32_t>(response.data[3]) << 8;
    LogMessage("EV Response structure: \n");
    LogMessage("   evResponse.nvramSubTypeCmd = %x\n", subCommand);
    LogMessage("   evResponse.dataLength = %x\n", dataLength);
    LogMessage("   evResponse.evStatus = %x\n", status);
    if (status != 0)
        return false;
    // Copies no more than the variable holds, the caller has room for and the answer carried. A
    // 300-byte variable, room for 256 and an answer of 36 bytes give 32 in *length and 300 in
    // *fullLength. The header test above keeps the subtraction from wrapping.
    const std::uint32_t count =
        std::min({dataLength, *length, response.dataLength - static_cast<std::uint32_t>(kEvHeader)});
    // destination may be null when *length is 0, and memcpy must not be given a null pointer.
    if (count > 0)
        std::memcpy(destination, response.data + kEvHeader, count);
    *length = count;
    if (fullLength != nullptr)
        *fullLength = dataLength;
    return true;
}

// The answer must carry a return code of 0 and repeat the setting as its status: after asking for
// 1, a status of 0 is a failure.
bool IpmiController::SetUidLed(std::uint8_t ledType, std::uint8_t setting)
{
    const std::uint8_t data[] = {ledType, kLedSet, setting, 0, 0};
    IpmiResponse response;
    if (!SendRequest(IpmiRequest{kOemNetFunction, kLedCommand, data, sizeof data}, response))
        return false;
    // The record is zero past the answer, so a short answer logs zeros.
    const std::uint8_t* answer = response.data;
    LogMessage("LED Control response Structure: \n");
    LogMessage("  LED type: %d\n", answer[0]);
    LogMessage("  Returncode: %d\n", answer[1]);
    LogMessage("  Status: %d\n", answer[2]);
    LogMessage("  Setting: %d\n", answer[3]);
    // An answer that stops before the status byte cannot confirm the setting.
    if (response.dataLength < 3 || answer[1] != 0 || answer[2] != setting)
        return false;
    LogMessage("UID setting is successful\n");
    return true;
}

// The class adds no data members of its own, so there is nothing to store or read back.
void IpmiController::Serialize(ptstream&, bool, std::uint32_t) {}

void IpmiController::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

PCITEST_REGISTER_CLASS(IpmiController)
