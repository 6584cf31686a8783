#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MetaData;
class MetaDataRegistry;
class StructMetaDataImpl;

// One field of a driver record: its name, its shared type and its place.
struct RecordField {
    const char* name;
    MetaData* type;
    std::uint32_t offset;
    std::uint32_t width;  // 1, 2 or 4 bytes
};

// A struct description of a driver record, its fields added in the given order.
std::unique_ptr<StructMetaDataImpl> BuildRecordType(MetaDataRegistry& registry, const std::string& name,
                                                    const std::vector<RecordField>& fields);

// The descriptions the health objects of one facade share: the common device
// information of fans, power supplies and temperature sensors, and the fans' readings.
// They belong to the facade, so they never outlive the registry they are typed by.
struct HealthObjectTypes {
    explicit HealthObjectTypes(MetaDataRegistry& registry);
    ~HealthObjectTypes();
    MetaDataRegistry& registry;
    std::unique_ptr<StructMetaDataImpl> fanCommon, powerCommon, tempCommon, fanBasic;
};
