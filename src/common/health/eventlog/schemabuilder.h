#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Mapper;
class MetaData;
class MetaDataRegistry;
class PropertyMetaData;
class StructMetaDataImpl;
class XevClass;
class XevRecordType;

// Chains classes, their record types and the record types' fields. It owns nothing
// that passes through it: the classes it collects go to the facade.
class SchemaBuilder {
public:
    // Record types get the registry's four header properties.
    explicit SchemaBuilder(MetaDataRegistry& registry);
    SchemaBuilder(const SchemaBuilder&) = delete;
    SchemaBuilder& operator=(const SchemaBuilder&) = delete;

    SchemaBuilder& addClass(XevClass* xevClass);
    // Adds the header properties, files the type in the current class (if any) and makes
    // it and its struct current.
    SchemaBuilder& addRecordType(XevRecordType* type);
    // Adds to the current struct, which must exist.
    SchemaBuilder& addProperty(PropertyMetaData* property);
    SchemaBuilder& setStruct(StructMetaDataImpl* type);

    const std::vector<XevClass*>& classes() const { return classes_; }
    XevRecordType* recordType() const { return recordType_; }
    StructMetaDataImpl* currentStruct() const { return struct_; }

private:
    MetaDataRegistry& registry_;
    std::vector<XevClass*> classes_;
    XevClass* class_ = nullptr;
    XevRecordType* recordType_ = nullptr;
    StructMetaDataImpl* struct_ = nullptr;
};

XevClass* makeXevClass(std::string name, int number);
XevRecordType* makeXevRecordType(std::string description, int code);
StructMetaDataImpl* makeStructMetaData(std::string name);
PropertyMetaData* makeProperty(std::string name, MetaData* type, Mapper* mapper);
