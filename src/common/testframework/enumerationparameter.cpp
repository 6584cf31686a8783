/*
 * Holds a text value chosen from a list of options, each with a name, caption and description.
 * SetValue accepts an exact option name, or an empty text that selects the default, so the options
 * must be added before a value is set by name. The stream form and the XML form both carry the
 * options after the base class's part.
 */
#include "common/testframework/enumerationparameter.h"

#include <algorithm>

#include "common/foundation/classregistry.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/parametererror.h"

PCITEST_REGISTER_CLASS(EnumerationParameter)

EnumerationParameter::EnumerationParameter(const std::string& name, const std::string& caption,
                                           const std::string& description, const std::string& defaultValue)
    : Parameter(name, caption, description), value_(defaultValue), default_(defaultValue)
{}

EnumerationParameter::~EnumerationParameter() = default;

void EnumerationParameter::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    Parameter::Serialize(stream, storing, version);
    // The default goes before the value in both directions; the options follow as a 64-bit count
    // and that many objects.
    StreamFields(stream, storing, default_, value_);
    if (storing) {
        optstream& out = stream.AsWriter();
        out << static_cast<std::uint64_t>(options_.size());
        for (EnumOption& option : options_) {
            out.WriteObject(option);
        }
        return;
    }
    iptstream& in = stream.AsReader();
    std::uint64_t count = 0;
    in >> count;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The option is created in the list first and then read in place, so it need not be moved
        // afterwards.
        in.ReadObject(options_.emplace_back());
    }
}

void EnumerationParameter::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

std::string EnumerationParameter::GetClassName() const
{
    return "EnumerationParameter";
}

Persistent* EnumerationParameter::Clone() const
{
    // The copy has its own option list and belongs to the caller; nothing here keeps the pointer.
    return new EnumerationParameter(*this);
}

XmlObject EnumerationParameter::ToXml() const
{
    XmlObject element = Parameter::ToXml();
    for (const EnumOption& option : options_) {
        XmlObject item;
        item.SetName("TextItem");
        item.SetAttribute("name", option.GetName());
        item.SetAttribute("caption", option.GetCaption());
        item.SetAttribute("description", option.GetDescription());
        element.AddChild(std::move(item));
    }
    return element;
}

void EnumerationParameter::SetValue(const std::string& text)
{
    if (text.empty()) {
        value_ = default_;
        return;
    }
    // Case counts: with an option named Fast, the text fast is refused. With no options, every
    // non-empty text is refused, and the earlier value stays.
    const bool known = std::any_of(options_.begin(), options_.end(),
                                   [&text](const EnumOption& option) { return option.GetName() == text; });
    if (!known) {
        throw ParameterRangeError(
            FormatString("You entered '%s', please enter a value from the list instead.\n", text.c_str()));
    }
    value_ = text;
}

std::string EnumerationParameter::GetDefaultText() const
{
    return default_;
}

std::string EnumerationParameter::GetTypeName() const
{
    return "ENUM";
}

void EnumerationParameter::Define(const std::string& name, const std::string& caption, const std::string& description,
                                  const std::string& defaultValue)
{
    // A value set earlier survives a new default; SetValue with an empty text then brings the new
    // default in.
    SetText(name, caption, description);
    default_ = defaultValue;
}

void EnumerationParameter::AddOption(const std::string& name, const std::string& caption,
                                     const std::string& description)
{
    // Names are not checked for duplicates. Options keep the order in which they were added, which
    // is also their order in the XML.
    options_.emplace_back(name, caption, description);
}
