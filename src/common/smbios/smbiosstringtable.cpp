#include "common/smbios/smbiosstringtable.h"

std::string SmbiosStringTable::operator[](uint8_t n) const
{
    if (n == 0 || n > strings_.size() + (cut_.empty() ? 0 : 1))
        return std::string();
    return std::string(n > strings_.size() ? cut_ : strings_[n - 1]);
}

std::size_t SmbiosStringTable::Parse(std::span<const uint8_t> set)
{
    if (set.size() >= 2 && set[0] == 0 && set[1] == 0)
        return 2;
    const char* text = reinterpret_cast<const char*>(set.data());
    std::size_t start = 0, pos = 0;
    // A byte is looked at only while the one after it lies in the table.
    for (; pos + 1 < set.size(); ++pos) {
        if (set[pos] != 0)
            continue;
        if (strings_.size() < kMaxStrings) {
            std::string_view s(text + start, pos - start);
            const std::size_t kept = s.find_last_not_of(' ');
            strings_.push_back(s.substr(0, kept == std::string_view::npos ? 0 : kept + 1));
        }
        start = pos + 1;
        if (set[pos + 1] == 0)
            return pos + 2;
    }
    // Cut short by the table's end: the bytes looked at of an unended string still fill
    // its slot, without counting as a string.
    if (pos > start && strings_.size() < kMaxStrings)
        cut_ = std::string_view(text + start, pos - start);
    return set.size();
}
