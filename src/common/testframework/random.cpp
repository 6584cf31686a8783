/*
 * Produces repeatable pseudo-random numbers from a 55-word state that Seed derives from a fixed
 * table. Each draw, bounded or not, ends in Next32, which adds two state words and stores the sum
 * back. Bounded and 64-bit draws therefore consume the same sequence, and changing the number or
 * order of calls changes everything drawn after them.
 */
#include "common/testframework/random.h"

#include <ctime>

namespace {

constexpr std::array<std::uint32_t, 55> kInitialTable = {
    0x99353733, 0x01303454, 0x0F056788, 0x25CCE7A1, 0x335612BA, 0x29051643, 0x74048753, 0x61760547,
    0x89365876, 0x48967407, 0x112564E9, 0x36D730C6, 0x52B958A2, 0x0A41D10B, 0x13487393, 0x2D9287F9,
    0x14075C95, 0x43A6504A, 0x9982C57B, 0x86FF7455, 0x64584786, 0x54305283, 0x58904647, 0x72945614,
    0x90751493, 0x56149085, 0x7657F689, 0x53765845, 0x66234982, 0x43765934, 0x583F6095, 0x4A975B47,
    0x564C875E, 0x94407E45, 0x64298F54, 0x17569E12, 0x5A4C5645, 0x8A52E480, 0x4648C356, 0x3986B747,
    0x1476235E, 0x45CF5943, 0x07021975, 0x56438571, 0x05647587, 0x14D76B1C, 0x7C8B3644, 0x0454F396,
    0x2B3584A5, 0x983B26C0, 0x45ED7D54, 0x67D536D8, 0x4980A443, 0x6B70F077, 0x4E567568,
};

// One seed per bit position of the state: 55 words of 32 bits give 1760 distinct starts.
constexpr std::uint32_t kSeedPeriod = 55 * 32;

int LocalSeconds()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_sec;
}

// The smallest all-ones mask covering max; 0 when the doubling runs past the top bit.
template <typename T>
T CoveringMask(T max)
{
    // For max 10 the mask doubles 1, 2, 4, 8, 16 and stops, giving 15.
    T mask = 1;
    while (mask != 0 && mask <= max) {
        mask = static_cast<T>(mask << 1);
    }
    return mask == 0 ? 0 : static_cast<T>(mask - 1);
}

template <typename T, typename Draw>
T DrawBelow(T max, T& bound, T& mask, Draw draw)
{
    // The mask is kept between calls and worked out again only when the bound changes. A bound of
    // 0 leaves the old mask alone, because the next nonzero bound differs from 0 and replaces it.
    if (max != bound) {
        bound = max;
        if (max != 0) {
            mask = CoveringMask(max);
        }
    }
    if (bound == 0) {
        return 0;
    }
    T r;
    // Rejecting keeps the values evenly spread, where a remainder would favour the low ones. With
    // max 10 and mask 15, a draw of 11 to 15 is thrown away and another taken.
    do {
        r = draw() & mask;
    } while (r > bound);
    return r;
}

}  // namespace

cRandomNumber::cRandomNumber(std::int32_t seed)
{
    Seed(seed);
    bound32_ = 0;
    bound64_ = 0;
}

cRandomNumber::~cRandomNumber() = default;

void cRandomNumber::Seed(std::int32_t seed)
{
    const int seconds = LocalSeconds();
    if (seed == kClockSeed) {
        seed = seconds;
    }
    j_ = 23;
    k_ = 54;
    // Going through unsigned keeps a negative seed in range: -2 becomes 574.
    const std::uint32_t s = static_cast<std::uint32_t>(seed) % kSeedPeriod;
    seed_ = s;
    const unsigned words = s / 32;
    for (unsigned i = 0; i < kWords; ++i) {
        // Seed 100 gives 3 whole words and 4 single shifts, so table word 0 lands in state word 3
        // and table word 52 in state word 0.
        state_[(i + words) % kWords] = kInitialTable[i];
    }
    // Shift the whole state right by one bit, s mod 32 times. The bit entering word 0
    // is bit 1 of word 54, so this is deliberately not a pure rotation.
    for (unsigned shift = 0; shift < s % 32; ++shift) {
        std::uint32_t carry = (state_[kWords - 1] >> 1) & 1U;
        for (std::uint32_t& word : state_) {
            const std::uint32_t low = word & 1U;
            word = (word >> 1) | (carry << 31);
            carry = low;
        }
    }
}

std::uint32_t cRandomNumber::GetSeed() const
{
    return seed_;
}

std::uint32_t cRandomNumber::Next32()
{
    // The sum replaces the oldest word, and both indices then step down together, wrapping from 0
    // to 54. A word written now is read through j_ 24 draws later and through k_ 55 draws later.
    const std::uint32_t r = state_[j_] + state_[k_];
    state_[k_] = r;
    j_ = static_cast<std::uint16_t>(j_ == 0 ? kWords - 1 : j_ - 1);
    k_ = static_cast<std::uint16_t>(k_ == 0 ? kWords - 1 : k_ - 1);
    return r;
}

std::uint64_t cRandomNumber::Next64()
{
    // Two statements fix the order: the first draw is the high half. Joining them in one
    // expression would leave the order open.
    const std::uint64_t high = Next32();
    const std::uint64_t low = Next32();
    return (high << 32) | low;
}

std::uint32_t cRandomNumber::Random(std::uint32_t max)
{
    return DrawBelow<std::uint32_t>(max, bound32_, mask32_, [this] { return Next32(); });
}

std::uint64_t cRandomNumber::Random64(std::uint64_t max)
{
    return DrawBelow<std::uint64_t>(max, bound64_, mask64_, [this] { return Next64(); });
}
