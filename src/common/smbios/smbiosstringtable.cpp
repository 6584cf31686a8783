#include "common/smbios/smbiosstringtable.h"

void SmbiosStringTable::EndString()
{
    if (next_ > 255)
        return;
    std::string& s = slots_[static_cast<std::size_t>(next_)];
    s.erase(s.find_last_not_of(' ') + 1);
    ++next_;
}

std::size_t SmbiosStringTable::Parse(std::span<const uint8_t> set)
{
    if (set.size() < 2)
        return 0;
    if (set[0] == 0 && set[1] == 0)
        return 2;
    for (std::size_t pos = 0; pos + 1 < set.size(); ++pos) {
        const uint8_t byte = set[pos];
        if (byte != 0) {
            if (next_ <= 255)
                slots_[static_cast<std::size_t>(next_)].push_back(static_cast<char>(byte));
            continue;
        }
        EndString();
        if (set[pos + 1] == 0)
            return pos + 2;
    }
    return 0;
}
