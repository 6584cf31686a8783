#pragma once
#include <cstddef>

struct DescriptionLine;

// All the memory one machine description may make the process hold: the words of its
// lines, its memory regions, its test cards' memory and its EEPROM images. Each part is
// charged before it is allocated, so a description that asks for more fails at the line
// that asks, before the process grows.
class DescriptionBudget {
public:
    static constexpr std::size_t kLimit = std::size_t{256} << 20;

    explicit DescriptionBudget(std::size_t limit = kLimit) : limit_(limit) {}

    // Charges what the line is about to make; fails the line (MachineFormatError) when the
    // description's charges would pass the limit.
    void Charge(const DescriptionLine& line, std::size_t bytes);
    // Gives back a charge whose memory is freed again (an image replaced).
    void Refund(std::size_t bytes);

private:
    std::size_t limit_;
    std::size_t used_ = 0;
};
