/*
 * Refreshes a fan or power slot from two driver records, the readings and then the common device
 * information. The common record is read again, with pauses, while its state says that IPMI
 * initialisation is in progress. The calling thread is blocked throughout.
 */
#include "common/health/objects/slotrefresh.h"

#include <array>
#include <span>

#include "common/foundation/debuglog.h"
#include "common/health/healthdriverfacadeimpl.h"
#include "common/health/healthgateway.h"
#include "common/health/model/data.h"
#include "common/health/model/mapper.h"

namespace {

// The sizes must cover the last mapped field: offset 8 for the fan readings, 17 for power, and 7
// to 8 in the common record.
constexpr std::uint32_t kFanBasicType = 353, kFanBasicSize = 11, kFanCommonType = 356;
constexpr std::uint32_t kPowerDataType = 156, kPowerDataSize = 136, kPowerCommonType = 162;
constexpr std::uint32_t kCommonSize = 13;
constexpr std::uint16_t kIpmiInitInProgress = 1u << 6;
// Four passes have three pauses between them, 60 + 30 + 30 = 120 seconds at most.
constexpr int kMostPasses = 4;
constexpr std::uint32_t kFirstPause = 60, kLaterPause = 30;

// Reads `size` bytes of `type` for the slot and decodes them; a refused read decodes zeros.
bool ReadInto(HealthDevice& device, std::uint32_t type, std::uint32_t id, std::span<std::uint8_t> reply,
              StructData& into)
{
    std::fill(reply.begin(), reply.end(), 0);
    HealthRequest request = DataTableRequest(type, id, 0, static_cast<std::uint32_t>(reply.size()), reply.data());
    bool ok = device.Submit(request);
    // Clears whatever a refused request may have left in the buffer before it is decoded.
    if (!ok)
        std::fill(reply.begin(), reply.end(), 0);
    DecodeRecord(reply.data(), static_cast<std::uint32_t>(reply.size()), into);
    return ok;
}

}  // namespace

void DecodeRecord(const std::uint8_t* bytes, std::uint32_t size, StructData& into)
{
    StructMapper(0).load(std::span<const std::uint8_t>(bytes, size), &into, 0);
}

bool RefreshSlot(SlotKind kind, std::uint32_t id, StructData& reading, StructData& common)
{
    bool fan = kind == SlotKind::Fan;
    HealthDevice device(HealthFacadeImpl(), HealthDriverFacadeImpl::kDataDevice);
    if (!device) {
        LogMessage("unable to open driver\n");
        // Nothing has been decoded yet, so both parts keep their earlier values.
        return false;
    }
    // Sized for the larger power record; a fan uses only the first 11 bytes.
    std::array<std::uint8_t, kPowerDataSize> first{};
    std::span<std::uint8_t> firstReply(first.data(), fan ? kFanBasicSize : kPowerDataSize);
    // A refused reading does not stop the refresh: the common record is still read, but the result
    // will be false.
    bool complete = ReadInto(device, fan ? kFanBasicType : kPowerDataType, id, firstReply, reading);
    if (!complete)
        LogMessage(fan ? "FANBASIC Iotcl failed\n" : "POWERSUPPLYPOWERDATA iotcl failed\n");
    else if (fan)
        LogMessage("FANBASIC Iotcl successful, FanBasic available=%d\n", first[0]);
    else
        LogMessage("POWERSUPPLYPOWERDATA iotcl successful\n");
    for (int pass = 0; pass < kMostPasses; ++pass) {
        if (pass > 0) {
            bool afterFirst = pass == 1;
            LogMessage(fan ? (afterFirst ? "FAN isIPMIInitInProgress, Retrying after a delay of 60 seconds \n"
                                         : "FAN isIPMIInitInProgress, Retrying after a delay of 30 seconds \n")
                           : (afterFirst ? "PS isIPMIInitInProgress, retry after a sleep of 60 seconds \n"
                                         : "PS isIPMIInitInProgress, retry after a sleep for 30 seconds. \n"));
            HealthSleepSeconds(afterFirst ? kFirstPause : kLaterPause);
        }
        std::array<std::uint8_t, kCommonSize> reply{};
        if (!ReadInto(device, fan ? kFanCommonType : kPowerCommonType, id, reply, common)) {
            LogMessage(fan ? "FAN COMMONFEATUREINFO Iotcl failed\n" : "PS COMMONFEATUREINFO Iotcl failed\n");
            // The common part now holds zeros, even if an earlier pass had filled it.
            return false;
        }
        // Bytes 1 and 2, low byte first: 0x47 then 0x00 gives 0x0047. Bit 6 (0x40) is set in it,
        // so another pass follows if one is left.
        auto state = LoadLittleEndian<std::uint16_t>(reply.data() + 1);
        LogMessage(fan ? "FAN COMMONFEATUREINFO Iotcl successful, ucDataAvailable: %d, deviceState: %d\n"
                       : "PS COMMONFEATUREINFO Iotcl successful, ucDataAvailable: %d, deviceState: %d\n",
                   reply[0], state);
        int inProgress = (state & kIpmiInitInProgress) != 0 ? 1 : 0;
        LogMessage(
            fan ? "FAN IPMIInitInProgressState: 0x%x, retry : %d\n" : "PS IPMIInitInProgressState: 0x%x, retry : %d\n",
            inProgress, pass);
        if (inProgress == 0)
            break;
    }
    // Running out of passes does not count as a failure. The last common record stays in place,
    // and the result is that of the first read.
    return complete;
}
