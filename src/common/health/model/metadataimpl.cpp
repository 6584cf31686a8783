/*
 * Implements the type descriptions that values point back to. Struct types own their properties in
 * a map by name, while a property only refers to its type but owns its mapper. The integer,
 * enumeration, text and time stamp types can also create a default value of themselves; struct
 * values are filled from their type's properties instead.
 */
#include "common/health/model/metadataimpl.h"

#include <atomic>

#include "common/health/model/dataimpl.h"
#include "common/health/model/mapper.h"

IntegerMetaDataImpl::IntegerMetaDataImpl(std::string name, std::int32_t minimum, std::int32_t maximum)
    : name_(std::move(name)), minimum_(minimum), maximum_(maximum)
{}

std::string IntegerMetaDataImpl::getName() const
{
    return name_;
}
std::int32_t IntegerMetaDataImpl::getMinimum() const
{
    return minimum_;
}
std::int32_t IntegerMetaDataImpl::getMaximum() const
{
    return maximum_;
}
// The new value keeps this object's address as its type, so the type must stay alive as long as
// the value.
Data* IntegerMetaDataImpl::createData()
{
    return new IntegerDataImpl(this);
}

EnumMetaDataImpl::EnumMetaDataImpl(std::string name, EnumEntry* const* entries) : name_(std::move(name))
{
    // A null array gives an enumeration without entries; any other array must end in a null
    // pointer, the only thing that stops the loop.
    for (EnumEntry* const* entry = entries; entry != nullptr && *entry != nullptr; ++entry)
        entries_.emplace_back(*entry);
}

std::string EnumMetaDataImpl::getName() const
{
    return name_;
}

std::uint32_t EnumMetaDataImpl::getValueCount() const
{
    return static_cast<std::uint32_t>(entries_.size());
}

std::string EnumMetaDataImpl::getValueName(std::uint32_t index) const
{
    // kNoIndex is the largest 32-bit number, so the bounds check catches it like any index past
    // the end.
    return index < entries_.size() ? entries_[index]->name : "ParseError";
}

std::int32_t EnumMetaDataImpl::getValue(std::uint32_t index) const
{
    return index < entries_.size() ? entries_[index]->value : 0;
}

std::uint32_t EnumMetaDataImpl::indexOfValue(std::int32_t value) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // When two entries share a value, the earlier one wins, so the later name is never reached
        // from the number.
        if (entries_[i]->value == value)
            return static_cast<std::uint32_t>(i);
    }
    return kNoIndex;
}

Data* EnumMetaDataImpl::createData()
{
    return new EnumDataImpl(this);
}

std::string StringMetaDataImpl::getName() const
{
    return "string";
}
Data* StringMetaDataImpl::createData()
{
    return new StringDataImpl(this);
}

std::string TimeStampMetaDataImpl::getName() const
{
    return "timeStamp";
}
Data* TimeStampMetaDataImpl::createData()
{
    return new TimeStampDataImpl(this);
}

StructMetaDataImpl::StructMetaDataImpl(std::string name) : name_(std::move(name)) {}

StructMetaDataImpl::~StructMetaDataImpl() = default;

std::string StructMetaDataImpl::getName() const
{
    return name_;
}

std::size_t StructMetaDataImpl::getPropertyCount() const
{
    return properties_.size();
}

Enumeration<PropertyMetaData*> StructMetaDataImpl::getProperties() const
{
    return makeMappedEnumeration(properties_);
}

PropertyMetaData* StructMetaDataImpl::getProperty(std::string name) const
{
    auto found = properties_.find(name);
    return found == properties_.end() ? nullptr : found->second.get();
}

void StructMetaDataImpl::addProperty(PropertyMetaData* property)
{
    // Owned from the start, so the property is freed if copying its name or growing the map
    // throws. Add properties before making struct values: those are keyed by the description's
    // address, and a replaced description would leave them with a dangling key.
    std::unique_ptr<PropertyMetaData> owned(property);
    std::string name = owned->getName();
    properties_[name] = std::move(owned);
}

namespace {
// Atomic, so that properties made on different threads still get distinct numbers.
std::atomic<std::uint64_t> g_declarations{0};
}  // namespace

PropertyMetaDataImpl::PropertyMetaDataImpl(MetaData* type, std::string name, Mapper* mapper)
    : type_(type), name_(std::move(name)), mapper_(mapper), order_(g_declarations.fetch_add(1))
{}

// Defined here because deleting the mapper needs the complete Mapper type, which the header only
// declares.
PropertyMetaDataImpl::~PropertyMetaDataImpl() = default;

MetaData* PropertyMetaDataImpl::getMetaData() const
{
    return type_;
}
std::string PropertyMetaDataImpl::getName() const
{
    return name_;
}
Mapper* PropertyMetaDataImpl::getMapper() const
{
    return mapper_.get();
}

// The shared property is not owned and must outlive the proxy. Struct values are keyed by the
// proxy's address, not by the shared property's.
DeletableProxy::DeletableProxy(PropertyMetaDataImpl* shared) : shared_(shared) {}

MetaData* DeletableProxy::getMetaData() const
{
    return shared_->getMetaData();
}
std::string DeletableProxy::getName() const
{
    return shared_->getName();
}
Mapper* DeletableProxy::getMapper() const
{
    return shared_->getMapper();
}
