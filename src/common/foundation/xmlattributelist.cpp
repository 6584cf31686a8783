#include "common/foundation/xmlattributelist.h"

#include <vector>

#include "common/foundation/textutil.h"

namespace xmlattributes {

XmlAttribute& Set(XmlObject::AttributeList& list, const std::string& name, std::string_view value)
{
    if (XmlAttribute* existing = Find(list, name)) {
        existing->SetValue(std::string(value));
        return *existing;
    }
    return list.emplace_back(name, std::string(value));
}

void Remove(XmlObject::AttributeList& list, const std::string& name)
{
    std::erase_if(list, [&](const XmlAttribute& a) { return CompareNoCase(a.GetName(), name) == 0; });
}

XmlAttribute& Index::Set(const std::string& name, std::string_view value)
{
    if (positions_.empty()) {
        if (list_.size() < kSearchedLength)
            return xmlattributes::Set(list_, name, value);
        // The first of equal names is the one a search finds.
        for (std::size_t i = 0; i < list_.size(); ++i)
            positions_.try_emplace(AsciiLower(list_[i].GetName()), i);
    }
    const auto [position, added] = positions_.try_emplace(AsciiLower(name), list_.size());
    if (!added) {
        XmlAttribute& existing = list_[position->second];
        existing.SetValue(std::string(value));
        return existing;
    }
    return list_.emplace_back(name, std::string(value));
}

}  // namespace xmlattributes
