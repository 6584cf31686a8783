#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"

// The name rule of an element's attribute lists: names are compared ignoring case, and
// setting a name already present replaces that attribute's value, which keeps its
// place and the case of its name.
namespace xmlattributes {

template <class List>
auto Find(List& list, const std::string& name) -> decltype(&*list.begin())
{
    // Case folding maps bytes one to one, so only names of equal length can match.
    for (auto& attribute : list) {
        if (attribute.GetName().size() == name.size() && CompareNoCase(attribute.GetName(), name) == 0)
            return &attribute;
    }
    return nullptr;
}

XmlAttribute& Set(XmlObject::AttributeList& list, const std::string& name, std::string_view value);

void Remove(XmlObject::AttributeList& list, const std::string& name);

// Sets attributes of one list in a row (a start tag being parsed) by the same rule.
// Searching the list for every name would cost O(n²) for n attributes; once the list
// is long, a hash of its lower-case names finds them instead. The list must change
// only through the index while the index is in use.
class Index {
public:
    explicit Index(XmlObject::AttributeList& list) : list_(list) {}

    XmlAttribute& Set(const std::string& name, std::string_view value);

private:
    // Short lists are searched: most elements have a few attributes, and the hash
    // would cost them an allocation each.
    static constexpr std::size_t kSearchedLength = 32;

    XmlObject::AttributeList& list_;
    std::unordered_map<std::string, std::size_t> positions_;  // lower-case name: place
};

}  // namespace xmlattributes
