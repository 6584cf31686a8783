/*
 * Reads a temperature sensor's two records from the health driver's data device, decodes them and
 * answers questions from the decoded fields. The sensor record lands in the object itself, the
 * common device record in common_. A full update reads both and sets complete_; readTemperature
 * refreshes the sensor record alone and leaves complete_ as it was. The query methods never
 * contact the driver, so they reflect the last record decoded. Setting a threshold goes straight
 * to the driver and does not change the fields held here.
 */
#include "common/health/objects/temp.h"

#include <array>

#include "common/foundation/debuglog.h"
#include "common/health/healthdriverfacadeimpl.h"
#include "common/health/healthgateway.h"
#include "common/health/model/metadataimpl.h"
#include "common/health/model/metadataregistry.h"
#include "common/health/objects/healthobjecttypes.h"
#include "common/health/objects/slotrefresh.h"
#include "interfaces/healthrequests.h"

namespace {

// The "Temp" description maps offsets 0 to 4 of the 7 bytes; no field covers the last two.
constexpr std::uint32_t kTempType = 254, kTempSize = 7, kCommonType = 256, kCommonSize = 13;
constexpr std::uint32_t kThresholdType = 358, kThresholdKind = 6;
// A Temperature of 255 means no reading, even when the valid flag is set.
constexpr std::int32_t kNoReading = 255;

// One data-table read of the sensor into `reply`.
bool Read(HealthDevice& device, std::uint32_t type, std::uint32_t id, std::uint8_t* reply, std::uint32_t size)
{
    // The request works on the caller's buffer, so `reply` must hold at least `size` bytes and
    // stay alive until Submit returns.
    HealthRequest request = DataTableRequest(type, id, 0, size, reply);
    return device.Submit(request);
}

}  // namespace

// Each row gives a field's name, type, offset and length in the raw record. The names are also the
// keys the query methods pass to Field, so renaming one here means changing those lookups too.
TempImpl::TempImpl(HealthObjectTypes& types)
    : temp_(BuildRecordType(types.registry, "Temp",
                            {{"Present", types.registry.yesNoType, 0, 1},
                             {"Temperature Valid", types.registry.yesNoType, 1, 1},
                             {"Temperature", types.registry.byteType, 2, 1},
                             {"Threshold Valid", types.registry.yesNoType, 3, 1},
                             {"Threshold", types.registry.byteType, 4, 1}})),
      common_(types.tempCommon.get())
{
    // This object is itself the struct value of the sensor record, so it sets its own type; the
    // bare pointer stays good because temp_ belongs to the same object.
    type_ = temp_.get();
    fillDefaults(temp_.get());
    common_.fillDefaults(types.tempCommon.get());
}

TempImpl::~TempImpl() = default;

void TempImpl::update(std::uint32_t id)
{
    // Cleared first, so that an early return leaves the refresh marked incomplete.
    complete_ = false;
    HealthDevice device(HealthFacadeImpl(), HealthDriverFacadeImpl::kDataDevice);
    if (!device) {
        LogMessage("unable to open driver\n");
        return;
    }
    std::array<std::uint8_t, kTempSize> record{};
    bool temperature = Read(device, kTempType, id, record.data(), kTempSize);
    // A refused read skips the decoding and keeps the earlier field values; the common record is
    // still asked for.
    if (temperature) {
        DecodeRecord(record.data(), kTempSize, *this);
        // Bytes 0, 2 and 4 are the fields Present, Temperature and Threshold.
        LogMessage("temp %d- ucDataAvailable=%d -Temperature=%d -Threshold=%d\n", static_cast<int>(id), record[0],
                   record[2], record[4]);
        LogMessage("debug1\n");
    }
    std::array<std::uint8_t, kCommonSize> common{};
    bool commonRead = Read(device, kCommonType, id, common.data(), kCommonSize);
    if (commonRead) {
        DecodeRecord(common.data(), kCommonSize, common_);
        // The state is 16 bits, low byte first, from offset 1: bytes 01 02 log as 513.
        LogMessage("Temp COMMONFEATUREINFO iocl successful ucDataAvailable: %d, deviceState: %d\n", common[0],
                   LoadLittleEndian<std::uint16_t>(common.data() + 1));
    } else {
        LogMessage("Temp COMMONFEATUREINFO iocl failed\n");
    }
    complete_ = temperature && commonRead;
}

bool TempImpl::readTemperature(std::uint32_t id, std::uint8_t* temperature, std::uint8_t* threshold)
{
    HealthDevice device(HealthFacadeImpl(), HealthDriverFacadeImpl::kDataDevice);
    if (!device) {
        LogMessage("unable to open driver\n");
        return false;
    }
    std::array<std::uint8_t, kTempSize> record{};
    if (!Read(device, kTempType, id, record.data(), kTempSize))
        return false;
    // Decoding comes before the check of byte 0, so a record marked as having no data still
    // replaces the held fields although the call returns false. The two outputs are written only
    // on success.
    DecodeRecord(record.data(), kTempSize, *this);
    if (record[0] == 0) {
        LogMessage("getemps  failed temp %d- ucDataAvailable=%d -Temperature=%d -Threshold=%d\n", static_cast<int>(id),
                   0, record[2], record[4]);
        return false;
    }
    LogMessage("getemps temp %d- ucDataAvailable=%d -Temperature=%d -Threshold=%d\n", static_cast<int>(id), 1,
               record[2], record[4]);
    *temperature = record[2];
    *threshold = record[4];
    return true;
}

bool TempImpl::setThreshold(std::int32_t sensor, std::int32_t value)
{
    HealthDevice device(HealthFacadeImpl(), HealthDriverFacadeImpl::kDataDevice);
    if (!device) {
        LogMessage("unable to open driver\n");
        return false;
    }
    using Record = HealthThresholdRecord;
    Record record;
    LogMessage("threshold to set sensor %d = %d\n", sensor, value);
    HealthRequest request;
    request.Set<HealthRequest::Kind>(kThresholdKind);
    request.Set<HealthRequest::Type>(kThresholdType);
    request.Set<HealthRequest::Length>(record.size());
    // The request keeps the address of `record`, not a copy, so the fields set below still travel
    // with it.
    request.SetBufferPointer(record.data());
    record.Set<Record::Lead>(1);
    record.Set<Record::Form>(1);
    // Callers count sensors from 1, the record from 0: sensor 1 is sent as 0.
    record.Set<Record::Sensor>(static_cast<std::uint8_t>(sensor - 1));
    // Only the low 8 bits are sent, so the caller must keep `value` within 0 to 255; 300 would go
    // out as 44.
    record.Set<Record::Limit>(static_cast<std::uint8_t>(value));
    record.Set<Record::Valid>(1);
    LogMessage("high limit for sensor %d+1 before call = %d\n", record.Get<Record::Sensor>(),
               record.Get<Record::Limit>());
    if (!device.Submit(request)) {
        LogMessage("new threshold for sensor %d failed\n", sensor);
        return false;
    }
    LogMessage("new high limit for sensor %d = %x valid = %x\n", sensor, record.Get<Record::Limit>(),
               record.Get<Record::Valid>());
    return true;
}

bool TempImpl::isPresent() const
{
    return Field("Present") != 0;
}

bool TempImpl::isTemperatureValid() const
{
    // A reading of 0 passes here, whereas isOverThreshold and temperatureStatus treat 0 as no
    // reading.
    std::int32_t t = Field("Temperature");
    return Field("Temperature Valid") != 0 && t != kNoReading && t >= 0;
}

bool TempImpl::isThresholdValid() const
{
    return (Field("Threshold Valid") & 1) != 0;
}

bool TempImpl::isOverThreshold() const
{
    std::int32_t t = Field("Temperature");
    if (Field("Threshold Valid") == 0 || Field("Temperature Valid") == 0 || t == kNoReading || t == 0)
        return false;
    // Strictly greater: with a threshold of 70, a reading of 70 is not over and 71 is.
    return t > Field("Threshold");
}

bool TempImpl::stateBit0() const
{
    // Comes from the common record, which only update refreshes.
    return (IntegerProperty(common_, "Device State") & 1) != 0;
}

int TempImpl::temperatureStatus(std::int32_t margin, std::int32_t* temperature, std::int32_t* threshold) const
{
    // With either flag unset both outputs stay untouched. Past this point the temperature is
    // written even if it proves to be no reading, the threshold only for a usable one.
    if (Field("Threshold Valid") == 0 || Field("Temperature Valid") == 0)
        return 0;
    *temperature = Field("Temperature");
    if (*temperature == kNoReading || *temperature == 0)
        return 0;
    *threshold = Field("Threshold");
    // In 64 bits: any margin, however large, against any threshold.
    if (std::int64_t{*temperature} > std::int64_t{*threshold} - margin)
        return 2;
    // Reached only when the limit test did not apply, so 2 wins over 3. With threshold 70 and
    // margin 5, a reading of 66 gives 2, 65 gives 0 and 8 gives 3.
    return *temperature < 10 ? 3 : 0;
}

std::uint32_t TempImpl::locationDesignator() const
{
    auto value = static_cast<std::uint32_t>(IntegerProperty(common_, "Location Designator"));
    LogMessage("LOCATIONDESIGNATOR Temp=%x\n", value);
    return value;
}
