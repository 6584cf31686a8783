/*
 * Builds event-log classes step by step through chained calls that each work on a current class,
 * record type or struct. The usual order is addClass, addRecordType, then addProperty for the
 * type's own fields; the free functions make the objects passed in.
 */
#include "common/health/eventlog/schemabuilder.h"

#include "common/health/eventlog/xevmodel.h"
#include "common/health/model/metadataregistry.h"

SchemaBuilder::SchemaBuilder(MetaDataRegistry& registry) : registry_(registry) {}

SchemaBuilder& SchemaBuilder::addClass(XevClass* xevClass)
{
    classes_.push_back(xevClass);
    class_ = xevClass;
    return *this;
}

SchemaBuilder& SchemaBuilder::addRecordType(XevRecordType* type)
{
    auto* fields = dynamic_cast<StructMetaDataImpl*>(type->getStructMetaData());
    // Each record type gets its own proxies around the registry's shared header properties, placed
    // before its own fields.
    for (PropertyMetaDataImpl* header : {registry_.severityProperty, registry_.countProperty,
                                         registry_.initialUpdateProperty, registry_.lastUpdateProperty})
        fields->addProperty(new DeletableProxy(header));
    auto* owner = dynamic_cast<XevClassImpl*>(class_);
    auto* impl = dynamic_cast<XevRecordTypeImpl*>(type);
    // Without a current class the type is filed nowhere but still becomes current, so fields can
    // be added to it.
    if (owner != nullptr && impl != nullptr)
        owner->addRecordType(impl);
    recordType_ = type;
    struct_ = fields;
    return *this;
}

SchemaBuilder& SchemaBuilder::addProperty(PropertyMetaData* property)
{
    struct_->addProperty(property);
    return *this;
}

// Sends later addProperty calls to this struct; the current record type stays as it was.
SchemaBuilder& SchemaBuilder::setStruct(StructMetaDataImpl* type)
{
    struct_ = type;
    return *this;
}

XevClass* makeXevClass(std::string name, int number)
{
    return new XevClassImpl(number, std::move(name));
}

XevRecordType* makeXevRecordType(std::string description, int code)
{
    // The description is stored as the name of the type's struct.
    return new XevRecordTypeImpl(code, new StructMetaDataImpl(std::move(description)));
}

StructMetaDataImpl* makeStructMetaData(std::string name)
{
    return new StructMetaDataImpl(std::move(name));
}

PropertyMetaData* makeProperty(std::string name, MetaData* type, Mapper* mapper)
{
    return new PropertyMetaDataImpl(type, std::move(name), mapper);
}
