#include "common/foundation/xmlattributeindex.h"

#include "common/foundation/textutil.h"

namespace xmlattributes {

XmlAttributeView& Index::Set(std::string_view name, std::string_view value)
{
    if (positions_.empty()) {
        if (list_.size() < kSearchedLength)
            return list_.Set(name, value);
        // The first of equal names is the one a search finds.
        for (std::size_t i = 0; i < list_.size(); ++i)
            positions_.try_emplace(AsciiLower(std::string(list_.begin()[i].GetName())), i);
    }
    const auto [position, added] = positions_.try_emplace(AsciiLower(std::string(name)), list_.size());
    if (!added) {
        XmlAttributeView& existing = list_.begin()[position->second];
        list_.SetValue(existing, value);
        return existing;
    }
    return list_.Append(name, value);
}

}  // namespace xmlattributes
