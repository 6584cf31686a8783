#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/health/model/metadata.h"

class IntegerMetaDataImpl : public virtual IntegerMetaData, public PropertyFactory {
public:
    IntegerMetaDataImpl(std::string name, std::int32_t minimum, std::int32_t maximum);
    std::string getName() const override;
    std::int32_t getMinimum() const override;
    std::int32_t getMaximum() const override;
    Data* createData() override;

private:
    std::string name_;
    std::int32_t minimum_, maximum_;
};

// One named value of an enumeration type.
struct EnumEntry {
    EnumEntry(std::string entryName, std::int32_t entryValue) : name(std::move(entryName)), value(entryValue) {}
    std::string name;
    std::int32_t value;
};

class EnumMetaDataImpl : public virtual EnumMetaData, public PropertyFactory {
public:
    // Takes the entries up to the first null pointer and owns them; not the array.
    EnumMetaDataImpl(std::string name, EnumEntry* const* entries);
    std::string getName() const override;
    std::uint32_t getValueCount() const override;
    std::string getValueName(std::uint32_t index) const override;
    std::int32_t getValue(std::uint32_t index) const override;
    std::uint32_t indexOfValue(std::int32_t value) const override;
    Data* createData() override;

private:
    std::string name_;
    std::vector<std::unique_ptr<EnumEntry>> entries_;
};

class StringMetaDataImpl : public virtual StringMetaData, public PropertyFactory {
public:
    std::string getName() const override;
    Data* createData() override;
};

class TimeStampMetaDataImpl : public virtual TimeStampMetaData, public PropertyFactory {
public:
    std::string getName() const override;
    Data* createData() override;
};

class StructMetaDataImpl : public virtual StructMetaData {
public:
    explicit StructMetaDataImpl(std::string name);
    ~StructMetaDataImpl() override;
    std::string getName() const override;
    std::size_t getPropertyCount() const override;
    Enumeration<PropertyMetaData*> getProperties() const override;
    PropertyMetaData* getProperty(std::string name) const override;
    // Takes ownership; a property of the same name is replaced and deleted.
    virtual void addProperty(PropertyMetaData* property);

private:
    std::map<std::string, std::unique_ptr<PropertyMetaData>> properties_;
    std::string name_;
};

// A field: its type (not owned), its name and its mapper (owned).
class PropertyMetaDataImpl : public PropertyMetaDataInternal {
public:
    PropertyMetaDataImpl(MetaData* type, std::string name, Mapper* mapper);
    ~PropertyMetaDataImpl() override;
    MetaData* getMetaData() const override;
    std::string getName() const override;
    Mapper* getMapper() const override;
    std::uint64_t declarationOrder() const override { return order_; }

private:
    MetaData* type_;
    std::string name_;
    std::unique_ptr<Mapper> mapper_;
    std::uint64_t order_;
};

// Stands in a struct type for a property another owner keeps, so that the struct can
// delete all its entries alike.
class DeletableProxy : public PropertyMetaDataInternal {
public:
    explicit DeletableProxy(PropertyMetaDataImpl* shared);
    MetaData* getMetaData() const override;
    std::string getName() const override;
    Mapper* getMapper() const override;
    std::uint64_t declarationOrder() const override { return shared_->declarationOrder(); }

private:
    PropertyMetaDataImpl* shared_;
};
