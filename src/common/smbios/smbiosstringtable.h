#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The string set of one SMBIOS structure: slot n holds string n (1 to 255), trailing
// spaces removed. Slot 0 and every slot past the last string are empty, so a decoder may
// index with any string-number byte.
class SmbiosStringTable {
public:
    const std::string& operator[](uint8_t n) const { return slots_[n]; }
    // The number of strings collected plus one (the first free slot).
    int NextSlot() const { return next_; }

    // Collects the strings of a string set that starts at set[0]. Answers the length of
    // the set including its terminating zero bytes, or 0 when the set does not end
    // within the bytes given. Strings past the 255th are skipped, not collected.
    std::size_t Parse(std::span<const uint8_t> set);

private:
    void EndString();

    std::array<std::string, 256> slots_;
    int next_ = 1;
};
