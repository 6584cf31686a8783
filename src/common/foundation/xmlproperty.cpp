/*
 * Builds "property" child elements from typed values and reads them back by name. The AddProperty
 * overloads turn their value into text and end in one string overload, which, like the formatted
 * variant, has a shared helper build the element and then adds it as a child. Lookup goes the
 * other way: a single visitor walks the direct children in order, and the single and batch getters
 * differ only in the callback they pass. Names match without regard to case, and the first
 * non-empty value wins.
 */
#include <string>

#include <boost/format.hpp>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"

namespace {

// name, class (only when not empty), caption and value in this order, then the flag.
XmlObject MakeProperty(const std::string& name, const std::string& cls, const std::string& caption,
                       const std::string& value, int kind)
{
    XmlObject property;
    property.SetName("property");
    property.SetAttribute("name", name);
    if (!cls.empty())
        property.SetAttribute("class", cls);
    property.SetAttribute("caption", caption);
    property.SetAttribute("value", value);
    property.SetKindFlag(kind);
    return property;
}

}  // namespace

XmlObject::ChildIterator XmlObject::AddProperty(const std::string& name, const std::string& caption,
                                                const std::string& value, int kind)
{
    return AddChild(MakeProperty(name, "", caption, value, kind));
}

XmlObject::ChildIterator XmlObject::AddProperty(const std::string& name, const std::string& caption, int value,
                                                int kind)
{
    return AddProperty(name, caption, std::to_string(value), kind);
}

XmlObject::ChildIterator XmlObject::AddProperty(const std::string& name, const std::string& caption,
                                                unsigned char value, int kind)
{
    // std::to_string has no character overload, so the value is promoted to int and 65 is stored
    // as "65", not "A".
    return AddProperty(name, caption, std::to_string(value), kind);
}

XmlObject::ChildIterator XmlObject::AddProperty(const std::string& name, const std::string& caption, unsigned int value,
                                                int kind)
{
    return AddProperty(name, caption, std::to_string(value), kind);
}

XmlObject::ChildIterator XmlObject::AddProperty(const std::string& name, const std::string& caption,
                                                unsigned long value, int kind)
{
    return AddProperty(name, caption, std::to_string(value), kind);
}

XmlObject::ChildIterator XmlObject::AddProperty(const std::string& name, const std::string& caption,
                                                unsigned long long value, int kind)
{
    return AddProperty(name, caption, std::to_string(value), kind);
}

XmlObject::ChildIterator XmlObject::AddProperty(const std::string& name, const std::string& caption, float value,
                                                int kind)
{
    // %g keeps six significant digits, so 0.1f gives "0.1" but 1234567.0f gives "1.23457e+06";
    // large or very precise values do not survive a round trip.
    return AddProperty(name, caption, FormatString("%g", static_cast<double>(value)), kind);
}

XmlObject::ChildIterator XmlObject::AddFormattedProperty(const char* name, const std::string& caption,
                                                         const char* pattern, std::uint16_t value, int kind)
{
    // The extra empty class argument selects the overload below, and being empty it leaves the
    // class attribute out.
    return AddFormattedProperty(name == nullptr ? "" : name, "", caption, pattern, value, kind);
}

// The pattern must refer to exactly one argument, since boost::format by default throws when the
// counts disagree. For example, "0x%04X" with 255 stores "0x00FF".
XmlObject::ChildIterator XmlObject::AddFormattedProperty(const std::string& name, const std::string& cls,
                                                         const std::string& caption, const char* pattern,
                                                         std::uint16_t value, int kind)
{
    // Fed as unsigned so that an 8-bit value is a number, never a character.
    const std::string text = (boost::format(pattern == nullptr ? "" : pattern) % static_cast<unsigned>(value)).str();
    return AddChild(MakeProperty(name, cls, caption, text, kind));
}

// Writes at most one marker attribute; any other kind leaves the element unmarked.
void XmlObject::SetKindFlag(int kind)
{
    if (kind == kLogicalProperty)
        SetAttribute("logical", "1");
    else if (kind == kTechDetailProperty)
        SetAttribute("techDetail", "1");
    else if (kind == kHexDataProperty)
        SetAttribute("hexData", "1");
}

// The callback returns true to end the walk. Children without a name attribute, or with a missing
// or empty value, are passed over, so callbacks can rely on a non-empty value.
template <class Visit>
void XmlObject::VisitProperties(Visit visit) const
{
    static const std::string kProperty = "property";
    static const std::string kName = "name";
    static const std::string kValue = "value";
    for (const XmlObject& child : children_) {
        if (!EqualNoCase(child.name_, kProperty))
            continue;
        const XmlAttributeView* named = child.FindAttribute(kName);
        if (named == nullptr)
            continue;
        const XmlAttributeView* value = child.FindAttribute(kValue);
        if (value != nullptr && !value->GetValue().empty() && visit(named->GetValue(), value->GetValue()))
            return;
    }
}

// An empty result means either no such property or only empty values for it; callers cannot tell
// the two apart.
std::string XmlObject::GetProperty(const std::string& name) const
{
    std::string found;
    VisitProperties([&](std::string_view propertyName, std::string_view value) {
        if (!EqualNoCase(propertyName, name))
            return false;
        found = value;
        return true;
    });
    return found;
}

// Fills values in parallel with names in one walk, leaving "" where nothing was found. The two
// must be different vectors, because values is cleared before names is read.
void XmlObject::GetProperties(const std::vector<std::string>& names, std::vector<std::string>& values) const
{
    values.resize(names.size());
    // resize keeps old contents, and a leftover text would look like a slot already filled.
    for (std::string& value : values)
        value.clear();
    std::size_t missing = names.size();
    VisitProperties([&](std::string_view propertyName, std::string_view value) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // An empty slot means "not found yet", which works because the visitor never passes an
            // empty value. There is no break after a match, so names {"A", "a"} both take the
            // value of one property "A", and missing drops from 2 to 0.
            if (values[i].empty() && EqualNoCase(propertyName, names[i])) {
                values[i] = value;
                --missing;
            }
        }
        return missing == 0;
    });
}

// All three attributes are written even when empty, unlike the class of a property.
XmlObject MakeTextItem(const std::string& name, const std::string& caption, const std::string& description)
{
    XmlObject item;
    item.SetName("TextItem");
    item.SetAttribute("name", name);
    item.SetAttribute("caption", caption);
    item.SetAttribute("description", description);
    return item;
}
