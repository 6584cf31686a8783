/*
 * Keeps a bounded integer and sets it from operator text. Define supplies the texts, the default
 * and the bounds and has to come before SetValue, which evaluates the text with those bounds as
 * MIN and MAX and then checks the result against them. The XML and stream forms extend those of
 * the base class.
 */
#include "common/testframework/numericparameter.h"

#include "common/foundation/streamfield.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/expression.h"
#include "common/testframework/parametererror.h"

NumericParameter<int>::~NumericParameter() = default;

void NumericParameter<int>::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    Parameter::Serialize(stream, storing, version);
    // The base part goes first, and this order is the layout for both directions, so moving a
    // field changes what reading expects.
    StreamFields(stream, storing, value_, default_, min_, max_, defaultText_);
}

void NumericParameter<int>::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

std::string NumericParameter<int>::GetClassName() const
{
    return "NumericParameter < T >";
}

Persistent* NumericParameter<int>::Clone() const
{
    return new NumericParameter<int>(*this);
}

XmlObject NumericParameter<int>::ToXml() const
{
    XmlObject element = Parameter::ToXml();
    element.SetAttribute("min", min_);
    element.SetAttribute("max", max_);
    return element;
}

void NumericParameter<int>::SetValue(const std::string& text)
{
    if (text.empty()) {
        // The default is taken as it is, without the bounds check below.
        value_ = default_;
        return;
    }
    // An evaluation error is thrown before the assignment, so the old value survives it. With
    // bounds 1 to 10, "MAX/2" stores 5, while "2*6" stores 12 and is then refused.
    value_ = Evaluate(text);
    // Only the literal "0" may give 0, so a text that is no number at all is refused.
    const bool refused = (value_ == 0 && text != "0") || value_ < min_ || (min_ < max_ && value_ > max_);
    if (refused) {
        throw ParameterRangeError("You entered " + text + ", please enter a value between " + std::to_string(min_) +
                                  " and " + std::to_string(max_));
    }
}

std::string NumericParameter<int>::GetDefaultText() const
{
    return defaultText_;
}

std::string NumericParameter<int>::GetTypeName() const
{
    return "int";
}

void NumericParameter<int>::Define(const std::string& name, const std::string& caption, const std::string& description,
                                   std::int32_t defaultValue, std::int32_t min, std::int32_t max)
{
    SetText(name, caption, description);
    default_ = defaultValue;
    // GetDefaultText returns this text, not the number, so the two have to change together.
    defaultText_ = std::to_string(defaultValue);
    min_ = min;
    max_ = max;
}

std::int32_t NumericParameter<int>::Evaluate(const std::string& text) const
{
    return IntegerExpression(min_, max_).Evaluate(text);
}
