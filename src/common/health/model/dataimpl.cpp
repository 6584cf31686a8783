/*
 * Holds the model's values in memory, each with an unowned pointer to its type description, so
 * types must outlive their values. A struct value made from a type starts empty; fillDefaults
 * walks a type and stores one default per property, going down into nested structs. Lookups by
 * name then go through the struct's own type to the description whose address keys the stored
 * value.
 */
#include "common/health/model/dataimpl.h"

#include "common/foundation/textutil.h"
#include "common/health/model/metadata.h"

IntegerDataImpl::IntegerDataImpl(MetaData* type) : type_(type) {}
MetaData* IntegerDataImpl::getMetaData() const
{
    return type_;
}
std::string IntegerDataImpl::toString() const
{
    return IntToString(value_, 10);
}
std::int32_t IntegerDataImpl::getValue() const
{
    return value_;
}
void IntegerDataImpl::setValue(std::int32_t value)
{
    value_ = value;
}

EnumDataImpl::EnumDataImpl(EnumMetaData* type) : IntegerDataImpl(type) {}

std::string EnumDataImpl::toString() const
{
    // MetaData is a virtual base, so only dynamic_cast can get from it back down to the
    // enumeration type.
    auto* type = dynamic_cast<EnumMetaData*>(getMetaData());
    if (type == nullptr)
        return "ParseError";
    // A number that no entry holds gives kNoIndex, which getValueName answers with "ParseError".
    return type->getValueName(type->indexOfValue(getValue()));
}

StringDataImpl::StringDataImpl(MetaData* type) : type_(type) {}
MetaData* StringDataImpl::getMetaData() const
{
    return type_;
}
std::string StringDataImpl::toString() const
{
    return value_;
}
void StringDataImpl::setValue(std::string value)
{
    value_ = std::move(value);
}

TimeStampDataImpl::TimeStampDataImpl(MetaData* type) : type_(type) {}
MetaData* TimeStampDataImpl::getMetaData() const
{
    return type_;
}

std::string TimeStampDataImpl::toString() const
{
    return FormatString("%d/%02d/%02d %d:%02d\n", month_, day_, year_, hour_, minute_);
}

PropertyDataImpl::PropertyDataImpl(Data* value, PropertyMetaData* property) : value_(value), property_(property) {}
Data* PropertyDataImpl::getData() const
{
    return value_.get();
}
PropertyMetaData* PropertyDataImpl::getPropertyMetaData() const
{
    return property_;
}

StructDataImpl::StructDataImpl() = default;

StructDataImpl::StructDataImpl(StructMetaData* type) : type_(type) {}

StructDataImpl::~StructDataImpl() = default;

MetaData* StructDataImpl::getMetaData() const
{
    return type_;
}

std::string StructDataImpl::toString() const
{
    return "";
}

Enumeration<PropertyData*> StructDataImpl::getProperties() const
{
    return makeMappedEnumeration(values_);
}

PropertyData* StructDataImpl::getProperty(std::string name) const
{
    auto* type = dynamic_cast<StructMetaData*>(type_);
    // The name is resolved by the type alone. A value stored under another type's description is
    // not found, even if the names match.
    PropertyMetaData* property = type != nullptr ? type->getProperty(std::move(name)) : nullptr;
    if (property == nullptr)
        return nullptr;
    auto found = values_.find(property);
    return found == values_.end() ? nullptr : found->second.get();
}

void StructDataImpl::setProperty(PropertyMetaData* property, PropertyData* value)
{
    values_[property].reset(value);
}

namespace {

// A default value of a type, by the first kind it is; null for none.
Data* DefaultValue(MetaData* type)
{
    if (auto* e = dynamic_cast<EnumMetaData*>(type))
        return new EnumDataImpl(e);
    if (dynamic_cast<IntegerMetaData*>(type) != nullptr)
        return new IntegerDataImpl(type);
    if (dynamic_cast<TimeStampMetaData*>(type) != nullptr)
        return new TimeStampDataImpl(type);
    if (dynamic_cast<StringMetaData*>(type) != nullptr)
        return new StringDataImpl(type);
    if (auto* s = dynamic_cast<StructMetaData*>(type)) {
        auto* nested = new StructDataImpl(s);
        // This recursion ends only at structs without struct properties, so a type must not
        // contain itself, directly or through others.
        nested->fillDefaults(s);
        return nested;
    }
    return nullptr;
}

}  // namespace

void StructDataImpl::fillDefaults(StructMetaData* type)
{
    Enumeration<PropertyMetaData*> properties = type->getProperties();
    while (properties.hasMoreElements()) {
        PropertyMetaData* property = properties.nextElement();
        // A type of no known kind still gets an entry: getProperty then finds the property, but
        // its getData returns null.
        setProperty(property, new PropertyDataImpl(DefaultValue(property->getMetaData()), property));
    }
}

std::int32_t IntegerProperty(const StructData& data, const std::string& name, std::int32_t fallback)
{
    PropertyData* property = data.getProperty(name);
    // A missing property, a null value and a value of another kind all end in the fallback. An
    // enumeration value counts as an integer and gives its number.
    auto* value = property != nullptr ? dynamic_cast<IntegerData*>(property->getData()) : nullptr;
    return value != nullptr ? value->getValue() : fallback;
}
