#include "common/smbios/smbiosstringtable.h"

std::string SmbiosStringTable::operator[](uint8_t n) const
{
    if (n == 0 || n > strings_.size())
        return std::string();
    return std::string(strings_[n - 1]);
}

std::size_t SmbiosStringTable::Parse(std::span<const uint8_t> set)
{
    if (set.size() < 2)
        return 0;
    if (set[0] == 0 && set[1] == 0)
        return 2;
    const char* text = reinterpret_cast<const char*>(set.data());
    std::size_t start = 0;
    for (std::size_t pos = 0; pos + 1 < set.size(); ++pos) {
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
    return 0;
}
