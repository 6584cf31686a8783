#pragma once

#include "common/health/model/dataimpl.h"
#include "common/health/objects/updatable.h"

struct HealthObjectTypes;
class StructMetaDataImpl;

// The server's memory-protection capabilities and configuration: 25 named 32-bit fields.
class ResilientMemory : public virtual StructData, public RefreshOutcome {};

class ResilientMemoryImpl : public StructDataImpl, public virtual ResilientMemory {
public:
    explicit ResilientMemoryImpl(HealthObjectTypes& types);
    ~ResilientMemoryImpl() override;
    // Reads the record afresh; a failed read leaves every field as it was.
    virtual void update();
    bool lastRefreshComplete() const override { return complete_; }

private:
    std::unique_ptr<StructMetaDataImpl> description_;
    bool complete_ = false;
};
