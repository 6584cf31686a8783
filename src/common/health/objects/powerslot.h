#pragma once
#include <cstdint>
#include <memory>

#include "common/health/model/dataimpl.h"
#include "common/health/objects/updatable.h"

struct HealthObjectTypes;
class StructMetaDataImpl;

// A power-supply slot: its readings ("Power": "Present", "Severity") as the struct
// value itself; its common device information only through the state operations.
class PowerSlot : public virtual StructData, public RefreshOutcome {
public:
    virtual int stateBit0() const = 0;
    virtual bool isStateBit1Clear() const = 0;
    virtual bool stateBit2() const = 0;
};

class PowerSlotImpl : public StructDataImpl, public virtual PowerSlot, public Updatable {
public:
    explicit PowerSlotImpl(HealthObjectTypes& types);
    ~PowerSlotImpl() override;

    void update(std::uint32_t id) override;
    void skipUpdate() override { complete_ = false; }
    bool lastRefreshComplete() const override { return complete_; }

    int stateBit0() const override;
    bool isStateBit1Clear() const override;
    bool stateBit2() const override;

private:
    std::int32_t LoggedState() const;
    std::unique_ptr<StructMetaDataImpl> power_;  // this slot's own description
    StructDataImpl common_;
    bool complete_ = false;
};
