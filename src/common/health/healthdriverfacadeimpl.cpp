/*
 * Answers the slot and sensor counts and the power-slot status by reading small tables from the
 * health driver. Each of these queries first asks dvmIsHealthAvailable, then goes through
 * ReadTable, which sends one request on a device from this object's own openDevice; a failure at
 * either stage gives 0 or false. The openDevice here yields no device, so a derived facade has to
 * override it before a query can return data. Construction and destruction also set and clear the
 * process-wide metadata registry.
 */
#include "common/health/healthdriverfacadeimpl.h"

#include <array>
#include <optional>

#include "common/foundation/debuglog.h"
#include "common/health/eventlog/xevmodel.h"
#include "common/health/healthgateway.h"
#include "common/health/model/metadataregistry.h"
#include "common/health/objects/fanslot.h"
#include "common/health/objects/healthobjecttypes.h"
#include "common/health/objects/powerslot.h"
#include "common/health/objects/resilientmemory.h"
#include "common/health/objects/temp.h"

namespace {

constexpr std::uint32_t kPowerHeaderType = 151;
constexpr std::uint32_t kPowerStatusType = 159;
constexpr std::uint32_t kTempHeaderType = 251;
constexpr std::uint32_t kFanHeaderType = 351;

// One table into `reply`; false, with the operation's line, when no device opens or
// the driver does not answer.
template <std::size_t N>
bool ReadTable(HealthDriverFacadeImpl* facade, std::uint32_t type, std::uint32_t index,
               std::array<std::uint8_t, N>& reply, const char* noDevice, const char* noAnswer = nullptr)
{
    // The length requested is the array's own size N, so a caller chooses how much of the table it
    // gets by the size of its array, and the two cannot disagree.
    HealthRequest request = DataTableRequest(type, index, 0, N, reply.data());
    HealthOutcome outcome = AskHealthDriver(facade, HealthDriverFacadeImpl::kDataDevice, request);
    if (outcome == HealthOutcome::NoDevice)
        LogMessage("%s", noDevice);
    // Without a second message an unanswered request is a silent false, as in tempCount and
    // powerSlotStatus.
    if (outcome == HealthOutcome::NoAnswer && noAnswer != nullptr)
        LogMessage("%s", noAnswer);
    return outcome == HealthOutcome::Answered;
}

}  // namespace

HealthDriverFacadeImpl::HealthDriverFacadeImpl() : registry_(std::make_unique<MetaDataRegistry>())
{
    // The facade built last supplies the current registry; destroying an older one afterwards
    // leaves that reference alone.
    SetCurrentMetaDataRegistry(registry_.get());
}

HealthDriverFacadeImpl::~HealthDriverFacadeImpl()
{
    // The process-wide reference never outlives the registry it names.
    if (CurrentMetaDataRegistry() == registry_.get())
        SetCurrentMetaDataRegistry(nullptr);
}

OsDevice* HealthDriverFacadeImpl::openDevice(std::uint32_t)
{
    return nullptr;
}

Mutex& HealthDriverFacadeImpl::getMutex()
{
    return mutex_;
}

std::uint32_t HealthDriverFacadeImpl::fanSlotCount()
{
    if (!dvmIsHealthAvailable())
        return 0;
    std::array<std::uint8_t, 4> reply{};
    if (!ReadTable(this, kFanHeaderType, 0, reply, "FAN unable to openDevice CDT\n",
                   "     HealthDriverFacadeImpl::fanSlotCount() IOCTL failed to retrieve the fan Slot Count\n"))
        return 0;
    // Asked only after the table has answered, then kept, so a count that fails earlier leaves the
    // question open for the next call.
    if (!driverIs34OrLater_)
        driverIs34OrLater_ = isDriverVersion34OrLater();
    // The driver version decides which byte is the count: for a reply of 8, 0, 0, 6 a driver from
    // 3.4 on gives 6, an earlier one 8.
    std::uint32_t count = *driverIs34OrLater_ ? reply[3] : reply[0];
    LogMessage("     HealthDriverFacadeImpl::fanSlotCount() fanHeader->ucMaximum_ucID: %d\n", reply[3]);
    LogMessage("     HealthDriverFacadeImpl::fanSlotCount() fanHeader->ucNumSupportedByChassis: %d\n", reply[0]);
    LogMessage("     HealthDriverFacadeImpl::fanSlotCount() fanSlotCount: %d\n", static_cast<int>(count));
    return count;
}

std::uint32_t HealthDriverFacadeImpl::powerSlotCount()
{
    if (!dvmIsHealthAvailable())
        return 0;
    std::array<std::uint8_t, 5> reply{};
    if (!ReadTable(this, kPowerHeaderType, 0, reply, "PS unable to openDevice CDT\n",
                   "     HealthDriverFacadeImpl::powerSlotCount() IOCTL failed to retrieve the power Slot Count\n"))
        return 0;
    // Byte 4 is read for this log line only; the count is byte 0 whatever the driver version.
    LogMessage("     HealthDriverFacadeImpl::powerSlotCount() powHeader->ucMaximum_ucID: %d\n", reply[4]);
    LogMessage("     HealthDriverFacadeImpl::powerSlotCount() powHeader->ucNumSupportedByChassis: %d\n", reply[0]);
    LogMessage("     HealthDriverFacadeImpl::powerSlotCount() powerSlotCount: %d\n", reply[0]);
    return reply[0];
}

std::uint32_t HealthDriverFacadeImpl::tempCount()
{
    if (!dvmIsHealthAvailable())
        return 0;
    std::array<std::uint8_t, 3> reply{};
    return ReadTable(this, kTempHeaderType, 0, reply, "unable to open driver\n") ? reply[0] : 0;
}

bool HealthDriverFacadeImpl::powerSlotStatus(std::uint32_t id)
{
    if (!dvmIsHealthAvailable())
        return false;
    std::array<std::uint8_t, 3> reply{};
    // The status word sits in bytes 1 and 2, low byte first: 03 00 makes 0x0003, bit 0 is set and
    // the answer is true.
    return ReadTable(this, kPowerStatusType, id, reply, "unable to open driver\n") &&
           (LoadLittleEndian<std::uint16_t>(reply.data() + 1) & 1) != 0;
}
