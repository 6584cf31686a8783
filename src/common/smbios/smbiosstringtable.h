#pragma once
#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The string set of one SMBIOS structure: slot n holds string n (1 to 255), trailing
// spaces removed. Slot 0 and every slot past the last string are empty, so a decoder may
// index with any string-number byte. The strings are kept as views of the set's bytes,
// which must outlive the table; a slot is copied out only when a decoder asks for it.
class SmbiosStringTable {
public:
    std::string operator[](uint8_t n) const;
    // The number of strings collected plus one (the first free slot).
    int NextSlot() const { return static_cast<int>(strings_.size()) + 1; }

    // Collects the strings of a string set that starts at set[0]. Answers the length of
    // the set including its terminating zero bytes; a set cut short by the end of the
    // bytes given takes them all, and its strings end there. Strings past the 255th are
    // skipped, not collected.
    std::size_t Parse(std::span<const uint8_t> set);

private:
    static constexpr std::size_t kMaxStrings = 255;

    boost::container::small_vector<std::string_view, 8> strings_;
    std::string_view cut_;  // the unended string of a cut set, in the next slot
};
