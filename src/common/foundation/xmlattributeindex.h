#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/foundation/xmlattributelist.h"

namespace xmlattributes {

// Sets attributes of one list in a row (a start tag being parsed) by the list's rule.
// Searching the list for every name would cost O(n²) for n attributes; once the list
// is long, a hash table of places in the list finds them instead. The list must change
// only through the index while the index is in use.
class Index {
public:
    explicit Index(XmlAttributeList& list) : list_(list) {}

    XmlAttributeView& Set(std::string_view name, std::string_view value);
    // True when no two of the list's names are equal ignoring case.
    static bool NamesAreUnique(XmlAttributeList& list);

private:
    // Short lists are searched: most elements have a few attributes, and a table would
    // cost them an allocation each.
    static constexpr std::size_t kSearchedLength = 32;
    static constexpr std::uint32_t kFree = UINT32_MAX;

    // The hash of its name beside the place, so growing needs no name and a probe
    // reads one only when the hashes agree.
    struct Slot {
        std::uint32_t position = kFree;
        std::uint32_t hash = 0;
    };

    // Every attribute in the table but later ones of a name already there: the first
    // of equal names is the one a search finds.
    void Build();
    // The slot holding the place of the attribute named name ignoring case, or the
    // free slot where that place belongs.
    Slot& SlotOf(std::string_view name, std::uint32_t hash);
    // A place put into a free slot; the table doubles before it is half full.
    void Fill(Slot& slot, std::size_t position, std::uint32_t hash);
    void Resize(std::size_t slots);
    // The hash's top bits, as many as the slots need.
    std::size_t Home(std::uint32_t hash) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) << 32) >> shift_);
    }

    XmlAttributeList& list_;
    std::vector<Slot> slots_;  // a power of two of them
    std::size_t filled_ = 0;
    unsigned shift_ = 0;  // 64 - log2 of the slots
};

}  // namespace xmlattributes
