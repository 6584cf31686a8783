#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/health/model/enumeration.h"

class Data;
class Mapper;
class PropertyMetaData;

// Descriptions of the types of the health driver's data: integers, enumerations, texts,
// time stamps and structs of named properties. Interfaces derive from MetaData as a
// virtual base.

class MetaData {
public:
    virtual std::string getName() const = 0;
    virtual ~MetaData() = default;
};

class IntegerMetaData : public virtual MetaData {
public:
    virtual std::int32_t getMinimum() const = 0;
    virtual std::int32_t getMaximum() const = 0;
};

class EnumMetaData : public virtual MetaData {
public:
    static constexpr std::uint32_t kNoIndex = 0xFFFFFFFF;
    virtual std::uint32_t getValueCount() const = 0;
    // kNoIndex gives "ParseError" and 0.
    virtual std::string getValueName(std::uint32_t index) const = 0;
    virtual std::int32_t getValue(std::uint32_t index) const = 0;
    // The first entry holding the value, or kNoIndex.
    virtual std::uint32_t indexOfValue(std::int32_t value) const = 0;
};

class StringMetaData : public virtual MetaData {};

class TimeStampMetaData : public virtual MetaData {};

class StructMetaData : public virtual MetaData {
public:
    virtual std::size_t getPropertyCount() const = 0;
    // In ascending name order, compared byte by byte.
    virtual Enumeration<PropertyMetaData*> getProperties() const = 0;
    // Exactly that name, or null.
    virtual PropertyMetaData* getProperty(std::string name) const = 0;
};

// A type that can make a default value of itself.
class PropertyFactory {
public:
    // A new value owned by the caller.
    virtual Data* createData() = 0;
    virtual ~PropertyFactory() = default;
};

// One named field of a struct type.
class PropertyMetaData {
public:
    virtual MetaData* getMetaData() const = 0;
    virtual std::string getName() const = 0;
    virtual ~PropertyMetaData() = default;
};

// The field's place in a raw record.
class PropertyMetaDataInternal : public PropertyMetaData {
public:
    virtual Mapper* getMapper() const = 0;
    // Rises with every field made in the process: the fields of a table, made in its
    // order, compare in that order whatever their addresses.
    virtual std::uint64_t declarationOrder() const = 0;
};
