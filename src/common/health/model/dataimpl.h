#pragma once
#include <map>
#include <memory>
#include <string>

#include "common/health/model/data.h"

class EnumMetaData;
class StructMetaData;

class IntegerDataImpl : public virtual IntegerData {
public:
    explicit IntegerDataImpl(MetaData* type);
    MetaData* getMetaData() const override;
    std::string toString() const override;
    std::int32_t getValue() const override;
    void setValue(std::int32_t value) override;

private:
    MetaData* type_;
    std::int32_t value_ = 0;
};

// An integer named by its enumeration type.
class EnumDataImpl : public IntegerDataImpl {
public:
    explicit EnumDataImpl(EnumMetaData* type);
    std::string toString() const override;
};

class StringDataImpl : public virtual StringData {
public:
    explicit StringDataImpl(MetaData* type);
    MetaData* getMetaData() const override;
    std::string toString() const override;
    void setValue(std::string value) override;

private:
    MetaData* type_;
    std::string value_;
};

class TimeStampDataImpl : public virtual TimeStampData {
public:
    explicit TimeStampDataImpl(MetaData* type);
    MetaData* getMetaData() const override;
    // "month/dd/yyyy hour:mm" and a line feed.
    std::string toString() const override;
    std::int32_t getYear() const override { return year_; }
    std::int32_t getMonth() const override { return month_; }
    std::int32_t getDay() const override { return day_; }
    std::int32_t getHour() const override { return hour_; }
    std::int32_t getMinute() const override { return minute_; }
    void setYear(std::int32_t value) override { year_ = value; }
    void setMonth(std::int32_t value) override { month_ = value; }
    void setDay(std::int32_t value) override { day_ = value; }
    void setHour(std::int32_t value) override { hour_ = value; }
    void setMinute(std::int32_t value) override { minute_ = value; }

private:
    MetaData* type_;
    std::int32_t year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0;
};

class PropertyDataImpl : public virtual PropertyData {
public:
    // Owns the value (which may be null).
    PropertyDataImpl(Data* value, PropertyMetaData* property);
    Data* getData() const override;
    PropertyMetaData* getPropertyMetaData() const override;

private:
    std::unique_ptr<Data> value_;
    PropertyMetaData* property_;
};

// A struct value: one property value per property, owned, keyed by the property
// description.
class StructDataImpl : public virtual StructData {
public:
    explicit StructDataImpl(StructMetaData* type);
    ~StructDataImpl() override;
    MetaData* getMetaData() const override;
    std::string toString() const override;
    Enumeration<PropertyData*> getProperties() const override;
    PropertyData* getProperty(std::string name) const override;
    // Takes ownership; replaces (and deletes) what was stored under the property.
    virtual void setProperty(PropertyMetaData* property, PropertyData* value);
    // One default value per property of `type`, nested structs filled in turn.
    void fillDefaults(StructMetaData* type);

protected:
    // For objects that set their type before filling themselves.
    StructDataImpl();
    MetaData* type_ = nullptr;

private:
    std::map<PropertyMetaData*, std::unique_ptr<PropertyData>> values_;
};

// The integer value of a struct's property, or `fallback` when it has none of that kind.
std::int32_t IntegerProperty(const StructData& data, const std::string& name, std::int32_t fallback = 0);
