/*
 * Implements a switch parameter that is entered as text and held as a bool beside its default.
 * SetValue is the checked way in for text, while streaming and copying carry both flags along with
 * the base class's state.
 */
#include "common/testframework/booleanparameter.h"

#include "common/foundation/classregistry.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/textutil.h"
#include "common/testframework/parametererror.h"

PCITEST_REGISTER_CLASS(BooleanParameter)

BooleanParameter::BooleanParameter(const std::string& name, const std::string& caption, const std::string& description,
                                   bool defaultValue)
    : Parameter(name, caption, description), default_(defaultValue), value_(defaultValue)
{}

BooleanParameter::~BooleanParameter() = default;

void BooleanParameter::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    // The base part comes first, then the default, then the value; reading relies on this same
    // order.
    Parameter::Serialize(stream, storing, version);
    StreamFields(stream, storing, default_, value_);
}

void BooleanParameter::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

std::string BooleanParameter::GetClassName() const
{
    return "BooleanParameter";
}

Persistent* BooleanParameter::Clone() const
{
    return new BooleanParameter(*this);
}

void BooleanParameter::SetValue(const std::string& text)
{
    // Empty text means the default as it is now. Other spellings, such as "true", throw before
    // value_ is changed, so the earlier value survives.
    if (text.empty()) {
        value_ = default_;
    } else if (text == "0" || text == "1") {
        value_ = text == "1";
    } else {
        throw ParameterRangeError(
            FormatString("You entered %s, please enter either true(1) or false(0).\n", text.c_str()));
    }
}

std::string BooleanParameter::GetDefaultText() const
{
    return default_ ? "1" : "0";
}

std::string BooleanParameter::GetTypeName() const
{
    return "bool";
}

void BooleanParameter::Define(const std::string& name, const std::string& caption, const std::string& description,
                              bool defaultValue)
{
    SetText(name, caption, description);
    default_ = defaultValue;
}
