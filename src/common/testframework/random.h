#pragma once
#include <array>
#include <cstdint>

// Additive lagged Fibonacci generator, X(n) = X(n-24) + X(n-55) mod 2^32, started from a
// fixed table that the seed rotates. Draws below a bound use a covering all-ones mask and
// reject values above the bound. The sequence for a given seed is fixed: callers (and
// their logs) rely on replaying a run from its seed.
class cRandomNumber {
public:
    static constexpr int kClockSeed = -1;  // seed from the seconds of the local time

    explicit cRandomNumber(std::int32_t seed);
    virtual ~cRandomNumber();

    virtual void Seed(std::int32_t seed);
    virtual std::uint32_t GetSeed() const;            // the reduced seed, 0 to 1759
    virtual std::uint32_t Random(std::uint32_t max);  // 0 to max inclusive
    virtual std::uint32_t Next32();
    virtual std::uint64_t Random64(std::uint64_t max);  // 0 to max inclusive
    virtual std::uint64_t Next64();

private:
    static constexpr unsigned kWords = 55;

    std::uint16_t j_ = 0;
    std::uint16_t k_ = 0;
    std::array<std::uint32_t, kWords> state_{};
    std::uint32_t bound32_ = 0;
    std::uint32_t mask32_ = 0;
    std::uint64_t bound64_ = 0;
    std::uint64_t mask64_ = 0;
    std::uint32_t seed_ = 0;
};
