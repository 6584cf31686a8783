/*
 * Supplies what the parameter kinds have in common: the three texts, their streaming and the XML
 * element. A derived class extends Serialize and ToXml by calling these first and adding its own
 * part.
 */
#include "common/testframework/parameter.h"

#include <utility>

#include "common/foundation/streamfield.h"
#include "common/foundation/xmlobject.h"

Parameter::Parameter(std::string name, std::string caption, std::string description)
    : name_(std::move(name)), caption_(std::move(caption)), description_(std::move(description))
{}

Parameter::~Parameter() = default;

std::uint32_t Parameter::GetVersion() const
{
    return 0;
}

void Parameter::Serialize(ptstream& stream, bool storing, std::uint32_t /*version*/)
{
    StreamFields(stream, storing, name_, caption_, description_);
}

XmlObject Parameter::ToXml() const
{
    XmlObject element;
    element.SetName("parameter");
    element.SetAttribute("name", name_);
    element.SetAttribute("caption", caption_);
    element.SetAttribute("description", description_);
    // Type and default come from the derived class through virtual calls, so a new kind needs its
    // own ToXml only to add attributes.
    element.SetAttribute("type", GetTypeName());
    element.SetAttribute("defaultValue", GetDefaultText());
    return element;
}

void Parameter::SetText(const std::string& name, const std::string& caption, const std::string& description)
{
    name_ = name;
    caption_ = caption;
    description_ = description;
}
