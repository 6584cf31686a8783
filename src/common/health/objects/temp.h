#pragma once
#include <cstdint>
#include <memory>

#include "common/health/model/dataimpl.h"
#include "common/health/objects/updatable.h"

struct HealthObjectTypes;
class StructMetaDataImpl;

// A temperature sensor: its record ("Temp") as the struct value itself, and its common
// device information. Sensor numbers are 1-based.
class Temp : public virtual StructData, public RefreshOutcome {
public:
    virtual bool isPresent() const = 0;
    virtual bool isTemperatureValid() const = 0;
    virtual bool isThresholdValid() const = 0;
    virtual bool isOverThreshold() const = 0;
    virtual bool stateBit0() const = 0;
    // 2 near or over the threshold less the margin, 3 below 10, else 0.
    virtual int temperatureStatus(std::int32_t margin, std::int32_t* temperature, std::int32_t* threshold) const = 0;
    // Reads sensor `id` into this object; true when the driver had data for it.
    virtual bool readTemperature(std::uint32_t id, std::uint8_t* temperature, std::uint8_t* threshold) = 0;
    // Sets a sensor's high limit; true when the driver took it and echoed it.
    virtual bool setThreshold(std::int32_t sensor, std::int32_t value) = 0;
    virtual std::uint32_t locationDesignator() const = 0;
};

class TempImpl : public StructDataImpl, public virtual Temp, public Updatable {
public:
    explicit TempImpl(HealthObjectTypes& types);
    ~TempImpl() override;

    void update(std::uint32_t id) override;
    void skipUpdate() override { complete_ = false; }
    bool lastRefreshComplete() const override { return complete_; }

    bool isPresent() const override;
    bool isTemperatureValid() const override;
    bool isThresholdValid() const override;
    bool isOverThreshold() const override;
    bool stateBit0() const override;
    int temperatureStatus(std::int32_t margin, std::int32_t* temperature, std::int32_t* threshold) const override;
    bool readTemperature(std::uint32_t id, std::uint8_t* temperature, std::uint8_t* threshold) override;
    bool setThreshold(std::int32_t sensor, std::int32_t value) override;
    std::uint32_t locationDesignator() const override;

private:
    std::int32_t Field(const char* name) const { return IntegerProperty(*this, name); }
    std::unique_ptr<StructMetaDataImpl> temp_;  // this sensor's own description
    StructDataImpl common_;
    bool complete_ = false;
};
