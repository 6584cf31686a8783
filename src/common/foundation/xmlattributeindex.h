#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/foundation/xmlattributelist.h"

namespace xmlattributes {

// Sets attributes of one list in a row (a start tag being parsed) by the list's rule.
// Searching the list for every name would cost O(n²) for n attributes; once the list
// is long, a hash of its lower-case names finds them instead. The list must change
// only through the index while the index is in use.
class Index {
public:
    explicit Index(XmlAttributeList& list) : list_(list) {}

    XmlAttributeView& Set(std::string_view name, std::string_view value);

private:
    // Short lists are searched: most elements have a few attributes, and the hash
    // would cost them an allocation each.
    static constexpr std::size_t kSearchedLength = 32;

    XmlAttributeList& list_;
    std::unordered_map<std::string, std::size_t> positions_;  // lower-case name: place
};

}  // namespace xmlattributes
