#pragma once
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/xmlobject.h"

// The "property" elements of a parse result in document order, as (name, value), and
// the value of the first one of a name.
namespace fruview {

using Properties = std::vector<std::pair<std::string, std::string>>;

inline void Collect(const XmlObject& element, Properties& out)
{
    for (auto child = element.ChildrenBegin(); child != element.ChildrenEnd(); ++child) {
        if (child->GetName() == "property")
            out.emplace_back(child->GetAttribute("name"), child->GetAttribute("value"));
        else if (child->GetName() != "structure")  // the raw dump has its own view
            Collect(*child, out);
    }
}

inline Properties PropertiesOf(const XmlObject& result)
{
    Properties out;
    Collect(result, out);
    return out;
}

inline std::vector<std::string> NamesOf(const Properties& properties)
{
    std::vector<std::string> names;
    for (const auto& p : properties)
        names.push_back(p.first);
    return names;
}

inline std::string ValueOf(const Properties& properties, const std::string& name)
{
    for (const auto& p : properties)
        if (p.first == name)
            return p.second;
    return "<missing>";
}

}  // namespace fruview
