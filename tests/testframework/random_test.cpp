/*
 * Checks the random generator draw by draw, so that a given seed keeps giving the same sequence.
 * Draw supplies the raw 32-bit outputs of a seed, and the bounded and 64-bit functions are
 * compared with what masking, rejecting and pairing such outputs gives. These comparisons also pin
 * down how many draws a call uses up, because the generator under test must stay in step with a
 * second one or with an index into the raw values.
 */
#include "common/testframework/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

std::vector<std::uint32_t> Draw(std::int32_t seed, unsigned count)
{
    cRandomNumber rng(seed);
    std::vector<std::uint32_t> out;
    for (unsigned i = 0; i < count; ++i) {
        out.push_back(rng.Next32());
    }
    return out;
}

// Values from an independent model of the generator; draw 24 is the first to read
// state word 0, draw 60 the first to read a word the generator wrote itself.
struct KnownSequence {
    std::int32_t seed;
    // What GetSeed reports: the seed taken as unsigned, modulo 1760. For -7 that is 4294967289 %
    // 1760 = 569.
    std::uint32_t reducedSeed;
    std::uint32_t first, second, third, draw24, draw60;
};

TEST(RandomNumber, SequencesMatchTheTableForEverySeedForm)
{
    const KnownSequence cases[] = {
        {0, 0, 0xc0eacb7c, 0xc40136be, 0x9db0f6c6, 0xe3cc927a, 0xfce94411},
        {1, 1, 0x607565be, 0x62009b5e, 0x4ed87b62, 0xf1e6493c, 0x7e74a207},
        {32, 32, 0xc40136be, 0x9db0f6c6, 0xcc2d7e5e, 0xa695d5fd, 0x0919fbf1},
        // Rotated by 6 words: word 54 has bit 0 set and bit 1 clear, so draw 24 shows
        // that the bit shifted into word 0 is bit 1 of word 54.
        {193, 193, 0xb76dea77, 0x8c2e2815, 0xd50edf1e, 0xf727dba2, 0x0c1fc1b6},
        {1759, 1759, 0x81d596fa, 0x88026d7c, 0x3b61ed8c, 0x2e63edc0, 0xf9d28822},
        {-7, static_cast<std::uint32_t>(-7) % 1760, 0xa8b6447f, 0x56586641, 0xfb3b7aa4, 0xb5a1a5ac, 0x7e53a635},
    };
    for (const KnownSequence& c : cases) {
        SCOPED_TRACE(c.seed);
        cRandomNumber rng(c.seed);
        EXPECT_EQ(rng.GetSeed(), c.reducedSeed);
        const std::vector<std::uint32_t> d = Draw(c.seed, 60);
        EXPECT_EQ(d[0], c.first);
        EXPECT_EQ(d[1], c.second);
        EXPECT_EQ(d[2], c.third);
        // Draws are counted from 1 and the vector from 0, so draw 24 is at index 23 and draw 60 at
        // index 59.
        EXPECT_EQ(d[23], c.draw24);
        EXPECT_EQ(d[59], c.draw60);
    }
}

TEST(RandomNumber, SeedZeroStartsFromTheTableWordSums)
{
    // Words 23+54, 22+53, 21+52 of the table, modulo 2^32.
    const std::vector<std::uint32_t> d = Draw(0, 3);
    // The sum is 0xc0eacb7c, the first value in the seed 0 row above. Unsigned addition supplies
    // the wrap at 2^32.
    EXPECT_EQ(d[0], std::uint32_t{0x72945614} + std::uint32_t{0x4E567568});
    EXPECT_EQ(d[1], std::uint32_t{0x58904647} + std::uint32_t{0x6B70F077});
    EXPECT_EQ(d[2], std::uint32_t{0x54305283} + std::uint32_t{0x4980A443});
}

TEST(RandomNumber, SeedsRepeatWithPeriod1760AndReseedingRestarts)
{
    EXPECT_EQ(Draw(1760 + 5, 100), Draw(5, 100));
    // 3520 is twice 1760 and so reduces to seed 0.
    EXPECT_EQ(Draw(3520, 100), Draw(0, 100));
    EXPECT_NE(Draw(5, 100), Draw(6, 100));

    cRandomNumber rng(5);
    rng.Next32();
    rng.Next32();
    // Two draws have already changed the state, so Seed must rebuild all of it, not just store the
    // number.
    rng.Seed(5);
    EXPECT_EQ(rng.Next32(), Draw(5, 1)[0]);
}

TEST(RandomNumber, ClockSeedIsTheSecondsOfTheCurrentMinute)
{
    auto seconds = [] {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return static_cast<std::uint32_t>(local.tm_sec);
    };
    // The clock may tick while the generator is built, so the second is read on both sides and
    // either reading is accepted.
    const std::uint32_t before = seconds();
    cRandomNumber rng(cRandomNumber::kClockSeed);
    const std::uint32_t after = seconds();
    EXPECT_TRUE(rng.GetSeed() == before || rng.GetSeed() == after) << rng.GetSeed();
    EXPECT_EQ(rng.Next32(), Draw(static_cast<std::int32_t>(rng.GetSeed()), 1)[0]);
}

TEST(RandomNumber, Next64PutsTheFirstDrawInTheUpperHalf)
{
    const std::vector<std::uint32_t> d = Draw(9, 2);
    cRandomNumber rng(9);
    EXPECT_EQ(rng.Next64(), (std::uint64_t{d[0]} << 32) | d[1]);
}

TEST(RandomNumber, RandomMasksAndRejectsAboveTheBound)
{
    const std::vector<std::uint32_t> raw = Draw(11, 400);
    cRandomNumber rng(11);
    std::size_t next = 0;
    for (int i = 0; i < 100; ++i) {
        std::uint32_t expected;
        do {
            // Bound 2 is inclusive and needs the mask 3, so a masked 3 is thrown away and drawn
            // again. The index also counts rejected draws, which keeps it in step with the
            // generator.
            expected = raw[next++] & 3U;
        } while (expected > 2);
        ASSERT_EQ(rng.Random(2), expected);
    }
    // A bound of 1 takes exactly one draw.
    EXPECT_EQ(rng.Random(1), raw[next++] & 1U);
    // Bound 0 answers 0 without drawing.
    EXPECT_EQ(rng.Random(0), 0U);
    EXPECT_EQ(rng.Next32(), raw[next++]);
}

TEST(RandomNumber, MaskFollowsTheBoundAndStaysInRange)
{
    cRandomNumber rng(3);
    // The repeated 5 covers a call with an unchanged bound, and the later values make the mask
    // grow and shrink.
    for (std::uint32_t bound : {5U, 5U, 100U, 7U, 1000U, 0x7FFFFFFFU}) {
        for (int i = 0; i < 200; ++i) {
            ASSERT_LE(rng.Random(bound), bound);
        }
    }
    // A different bound after a larger one recomputes the mask: 0..7 all appear.
    std::vector<bool> seen(8, false);
    // With a fixed seed the outcome is the same on each run, so this check cannot fail by chance.
    for (int i = 0; i < 400; ++i) {
        seen[rng.Random(7)] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 8);
}

TEST(RandomNumber, BoundsFromTheTopBitOnGiveZero)
{
    cRandomNumber rng(4);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(rng.Random(0x80000000U), 0U);
        EXPECT_EQ(rng.Random(0xFFFFFFFFU), 0U);
        EXPECT_EQ(rng.Random64(0x8000000000000000ULL), 0U);
    }
}

TEST(RandomNumber, Random64DrawsWholePairs)
{
    cRandomNumber model(12);
    cRandomNumber rng(12);
    for (int i = 0; i < 50; ++i) {
        std::uint64_t expected;
        do {
            // The bound is 2^37, so the mask covers 38 bits. A rejected value costs a whole new
            // pair of 32-bit draws.
            expected = model.Next64() & 0x3FFFFFFFFFULL;
        } while (expected > 0x2000000000ULL);
        ASSERT_EQ(rng.Random64(0x2000000000ULL), expected);
    }
    EXPECT_EQ(rng.Random64(0), 0U);
    // Both generators still agree, so the bound 0 above used no draw.
    EXPECT_EQ(rng.Next64(), model.Next64());
}

}  // namespace
