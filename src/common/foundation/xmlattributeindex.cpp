#include "common/foundation/xmlattributeindex.h"

#include <bit>
#include <stdexcept>

#include "common/foundation/textutil.h"

namespace xmlattributes {

namespace {

// FNV-1a of the name with ASCII letters folded to lower case, so names equal ignoring
// case hash alike without a folded copy; Fibonacci hashing then spreads its bits over
// the top 32 kept.
std::uint32_t HashNoCase(std::string_view name)
{
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(toLowerAscii(c))) * 0x100000001B3u;
    return static_cast<std::uint32_t>((hash * 0x9E3779B97F4A7C15u) >> 32);
}

}  // namespace

XmlAttributeView& Index::Set(std::string_view name, std::string_view value)
{
    if (slots_.empty() && list_.size() < kSearchedLength)
        return list_.Set(name, value);
    // Places are kept in 32 bits, kFree aside.
    if (list_.size() >= kFree)
        throw std::length_error("XmlObject: too many attributes");
    if (slots_.empty())
        Build();
    const std::uint32_t hash = HashNoCase(name);
    Slot& slot = SlotOf(name, hash);
    if (slot.position != kFree) {
        list_.SetValue(list_.begin()[slot.position], value);
        // Replacing may have moved the list's attributes.
        return list_.begin()[slot.position];
    }
    const std::size_t position = list_.size();
    XmlAttributeView& added = list_.Append(name, value);
    Fill(slot, position, hash);
    return added;
}

bool Index::NamesAreUnique(XmlAttributeList& list)
{
    Index index(list);
    index.Build();
    return index.filled_ == list.size();
}

void Index::Build()
{
    Resize(std::bit_ceil(4 * list_.size()));
    for (std::size_t i = 0; i < list_.size(); ++i) {
        const std::string_view name = list_.begin()[i].GetName();
        const std::uint32_t hash = HashNoCase(name);
        Slot& slot = SlotOf(name, hash);
        if (slot.position == kFree)
            Fill(slot, i, hash);
    }
}

Index::Slot& Index::SlotOf(std::string_view name, std::uint32_t hash)
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Home(hash);; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.position == kFree || (slot.hash == hash && EqualNoCase(list_.begin()[slot.position].GetName(), name)))
            return slot;
    }
}

void Index::Fill(Slot& slot, std::size_t position, std::uint32_t hash)
{
    slot = {static_cast<std::uint32_t>(position), hash};
    if (2 * ++filled_ >= slots_.size())
        Resize(2 * slots_.size());
}

// Places move to their slots in the new table; names in it are already unlike.
void Index::Resize(std::size_t slots)
{
    std::vector<Slot> old(slots);
    old.swap(slots_);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots));
    const std::size_t mask = slots - 1;
    for (const Slot& slot : old) {
        if (slot.position == kFree)
            continue;
        std::size_t i = Home(slot.hash);
        while (slots_[i].position != kFree)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

}  // namespace xmlattributes
