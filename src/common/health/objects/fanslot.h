#pragma once
#include <cstdint>
#include <memory>

#include "common/health/model/dataimpl.h"
#include "common/health/objects/updatable.h"

struct HealthObjectTypes;

// A fan slot: its common device information and its readings ("FanBasic").
class FanSlot : public virtual StructData, public RefreshOutcome {
public:
    virtual int stateBit2() const = 0;
    virtual bool stateBit1() const = 0;
    virtual bool stateBit0() const = 0;
    // No text is known for a designator: always null.
    virtual const char* locationDesignatorText() const = 0;
    // The low five bits of the location designator.
    virtual int locationDesignator() const = 0;
    // A "Fan Speed Type" value.
    virtual int speed() const = 0;
};

class FanSlotImpl : public virtual FanSlot, public Updatable {
public:
    explicit FanSlotImpl(HealthObjectTypes& types);
    ~FanSlotImpl() override;

    void update(std::uint32_t id) override;
    void skipUpdate() override { complete_ = false; }
    bool lastRefreshComplete() const override { return complete_; }

    // The "Common" properties, then the "FanBasic" ones.
    Enumeration<PropertyData*> getProperties() const override;
    PropertyData* getProperty(std::string name) const override;
    MetaData* getMetaData() const override { return nullptr; }
    std::string toString() const override { return ""; }

    int stateBit2() const override;
    bool stateBit1() const override;
    bool stateBit0() const override;
    const char* locationDesignatorText() const override;
    int locationDesignator() const override;
    int speed() const override;

private:
    std::int32_t DeviceState() const;
    StructDataImpl common_, basic_;
    bool complete_ = false;
};
