#pragma once
#include <memory>
#include <vector>

#include "common/health/model/metadataimpl.h"

// The types the health driver's data share: integers, texts, time stamps, the
// enumerations of event-log codes, three small structs and the event-log header
// properties. Built whole by the constructor and never changed; it owns every object
// its fields name.
class MetaDataRegistry {
public:
    MetaDataRegistry();
    ~MetaDataRegistry();
    MetaDataRegistry(const MetaDataRegistry&) = delete;
    MetaDataRegistry& operator=(const MetaDataRegistry&) = delete;

    EnumMetaDataImpl *chassisType, *qmrBoardType, *zoneType, *actionType, *statusType, *configChangeType,
        *cpuCorrectableType, *cpuCorrectableTypeTray, *cpuNonCorrectableType, *expansionSlotErrorType,
        *powerSupplyErrorType, *powerModuleErrorType, *converterType, *acVoltageType, *shutdownCauseType, *yesNoType,
        *fanSpeedType, *inadequatePowerReason, *rackInfrastructureChangeType, *dcPowerProblemSide,
        *powerLoadBalancingSide, *powerSubsystemMisconfiguredType, *locationTypes, *blowerProblem,
        *ethernetSwitchProblemType, *powerBusBarSide, *powerRequestDeniedReason, *socketDisableCause, *socketIoError,
        *powerFault, *cpuSkuUnsupportedMap, *resetErrorType, *linkStatus, *prqLinkStatus, *errorPathId,
        *networkSlotType, *bladeZoneType, *rackTopologyErrorType;
    StringMetaDataImpl* stringType;
    IntegerMetaDataImpl *byteType, *wordType, *doubleWordType;
    EnumMetaDataImpl* severityType;
    TimeStampMetaDataImpl* timeStampType;
    StructMetaDataImpl *chassisStruct, *qmrBoardStruct, *memorySingleEntryStruct;
    PropertyMetaDataImpl *severityProperty, *countProperty, *initialUpdateProperty, *lastUpdateProperty;

    // Every type object but the header properties, in creation order; owns them.
    std::vector<std::unique_ptr<MetaData>> allMetaData;

private:
    template <typename T>
    T* Keep(T* object);
    void CreateEnumerations();
    void CreateStructs();
    void CreateHeaderProperties();

    std::vector<std::unique_ptr<PropertyMetaDataImpl>> headerProperties_;
};

// The registry of the facade that made the latest one; null when there is none (its
// facade is gone).
MetaDataRegistry* CurrentMetaDataRegistry();
void SetCurrentMetaDataRegistry(MetaDataRegistry* registry);
