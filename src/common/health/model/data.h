#pragma once
#include <cstdint>
#include <string>

#include "common/health/model/enumeration.h"

class MetaData;
class PropertyMetaData;
class PropertyData;

// Values of the types of metadata.h. Interfaces derive from Data as a virtual base.

class Data {
public:
    virtual MetaData* getMetaData() const = 0;
    virtual std::string toString() const = 0;
    virtual ~Data() = default;
};

class IntegerData : public virtual Data {
public:
    virtual std::int32_t getValue() const = 0;
    virtual void setValue(std::int32_t value) = 0;
};

class StringData : public virtual Data {
public:
    virtual void setValue(std::string value) = 0;
};

class TimeStampData : public virtual Data {
public:
    virtual std::int32_t getYear() const = 0;
    virtual std::int32_t getMonth() const = 0;
    virtual std::int32_t getDay() const = 0;
    virtual std::int32_t getHour() const = 0;
    virtual std::int32_t getMinute() const = 0;
    virtual void setYear(std::int32_t value) = 0;
    virtual void setMonth(std::int32_t value) = 0;
    virtual void setDay(std::int32_t value) = 0;
    virtual void setHour(std::int32_t value) = 0;
    virtual void setMinute(std::int32_t value) = 0;
};

class StructData : public virtual Data {
public:
    // In the order of the property descriptions' addresses.
    virtual Enumeration<PropertyData*> getProperties() const = 0;
    // The value of the type's property of that name, or null.
    virtual PropertyData* getProperty(std::string name) const = 0;
};

// One property's value inside a struct value.
class PropertyData {
public:
    virtual Data* getData() const = 0;
    virtual PropertyMetaData* getPropertyMetaData() const = 0;
    virtual ~PropertyData() = default;
};
