/*
 * Turns lists of record fields into struct descriptions whose properties know where to find their
 * bytes. HealthObjectTypes uses this for the records that health objects share.
 */
#include "common/health/objects/healthobjecttypes.h"

#include "common/health/eventlog/schemabuilder.h"
#include "common/health/model/mapper.h"
#include "common/health/model/metadataregistry.h"

namespace {

// Picks the integer mapper by width; a width other than 4 or 2 is read as one byte.
Mapper* MapperFor(const RecordField& f)
{
    if (f.width == 4)
        return new IntMapper<unsigned int>(f.offset);
    if (f.width == 2)
        return new IntMapper<unsigned short>(f.offset);
    return new IntMapper<unsigned char>(f.offset);
}

std::unique_ptr<StructMetaDataImpl> CommonType(MetaDataRegistry& r)
{
    // Device State occupies bytes 1 and 2, the ID byte 5 and the Location Designator bytes 7 and
    // 8. RefreshSlot reads the same state bytes directly, so the two must agree.
    return BuildRecordType(
        r, "Common",
        {{"ID", r.byteType, 5, 1}, {"Location Designator", r.wordType, 7, 2}, {"Device State", r.wordType, 1, 2}});
}

}  // namespace

std::unique_ptr<StructMetaDataImpl> BuildRecordType(MetaDataRegistry& registry, const std::string& name,
                                                    const std::vector<RecordField>& fields)
{
    std::unique_ptr<StructMetaDataImpl> type(makeStructMetaData(name));
    SchemaBuilder builder(registry);
    builder.setStruct(type.get());
    for (const RecordField& f : fields)
        builder.addProperty(makeProperty(f.name, f.type, MapperFor(f)));
    return type;
}

HealthObjectTypes::HealthObjectTypes(MetaDataRegistry& r)
    : registry(r), fanCommon(CommonType(r)), powerCommon(CommonType(r)), tempCommon(CommonType(r)),
      fanBasic(BuildRecordType(r, "FanBasic", {{"Speed", r.fanSpeedType, 6, 1}, {"Fan Speed", r.byteType, 8, 1}}))
{}

HealthObjectTypes::~HealthObjectTypes() = default;
