/*
 * Implements a text parameter that holds a default and a current value. SetValue picks between the
 * given text and the default, while Define and the constructor set only the default, so a value
 * must be set before it is read.
 */
#include "common/testframework/stringparameter.h"

#include "common/foundation/classregistry.h"
#include "common/foundation/streamfield.h"

PCITEST_REGISTER_CLASS(StringParameter)

StringParameter::StringParameter(const std::string& name, const std::string& caption, const std::string& description,
                                 const std::string& defaultValue)
    : Parameter(name, caption, description), default_(defaultValue)
{}

StringParameter::~StringParameter() = default;

void StringParameter::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    Parameter::Serialize(stream, storing, version);
    // Storing and reading share this order, default before value and both after the base part;
    // changing it breaks streams already written.
    StreamFields(stream, storing, default_, value_);
}

void StringParameter::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

std::string StringParameter::GetClassName() const
{
    return "StringParameter";
}

Persistent* StringParameter::Clone() const
{
    return new StringParameter(*this);
}

void StringParameter::SetValue(const std::string& text)
{
    // The default is copied in at this moment: with default "abc", an empty text gives "abc", and
    // a later Define leaves that value as it is.
    value_ = text.empty() ? default_ : text;
}

std::string StringParameter::GetDefaultText() const
{
    return default_;
}

std::string StringParameter::GetTypeName() const
{
    return "string";
}

void StringParameter::Define(const std::string& name, const std::string& caption, const std::string& description,
                             const std::string& defaultValue)
{
    SetText(name, caption, description);
    default_ = defaultValue;
}
